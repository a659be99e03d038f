// The test helper that runs a task: a task that never finishes fails the test instead of hanging it.
#include "support/run_task.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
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

// Ends long after the deadline, but before the test does: what runTask left running is freed, and the
// leak check at exit finds nothing of it.
QCoro::Task<int> pastTheDeadline(std::shared_ptr<bool> ended) {
    co_await QCoro::sleepFor(300ms);
    *ended = true;
    co_return 0;
}

TEST(RunTask, HandsBackTheResultOrTheFailureOfASuspendedTask) {
    EXPECT_EQ(runTask(answerLater()), 42);
    EXPECT_THROW(runTask(failLater()), std::logic_error);
}

TEST(RunTask, FailsTheTestWhenTheTaskOutlivesItsDeadline) {
    auto ended = std::make_shared<bool>(false);
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(runTask(pastTheDeadline(ended), 50ms), TaskTimedOut),
                            "did not finish within 50 ms");
    EXPECT_FALSE(*ended);
    EXPECT_TRUE(waitUntil([&] { return *ended; }, 5000));
}

} // namespace
