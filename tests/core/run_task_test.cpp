// The test helper that runs a task: a task that never finishes fails the test instead of hanging it.
#include "support/run_task.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace dormelo::test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerLater() {
    co_await QCoro::sleepFor(1ms);
    co_return 42;
}

QCoro::Task<void> failLater() {
    co_await QCoro::sleepFor(1ms);
    throw std::logic_error("kaputt");
}

QCoro::Task<int> never() {
    co_await QCoro::sleepFor(24h);
    co_return 0;
}

TEST(RunTask, HandsBackTheResultOrTheFailureOfASuspendedTask) {
    EXPECT_EQ(runTask(answerLater()), 42);
    EXPECT_THROW(runTask(failLater()), std::logic_error);
}

TEST(RunTask, FailsTheTestWhenTheTaskOutlivesItsDeadline) {
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(runTask(never(), 50ms), TaskTimedOut),
                            "did not finish within 50 ms");
}

} // namespace
