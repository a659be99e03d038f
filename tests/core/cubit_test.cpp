/*
 * Tests how a Cubit passes state to its listener, how long it lives while a coroutine of its own
 * is suspended, and where a failure goes that escapes a detached task. CounterCubit publishes at
 * once through set and after a suspension through setLater. Suspended steps need a running Qt
 * event loop, so the tests wait through helpers instead of blocking.
 */
#include "core/cubit.h"
#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <gtest/gtest.h>

using namespace dormelo;
using namespace std::chrono_literals;

namespace {

struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};

class CounterCubit : public Cubit<CounterCubit, Counter> {
public:
    CounterCubit()
        : Cubit(Counter{}) {}
    void set(int v) { publish(Counter{v}); }
    QCoro::Task<void> setLater(int v) {
        // Taken before the first suspension, so the coroutine frame owns a reference and set still
        // has an object after the caller lets go.
        auto self = keepAlive();
        co_await QCoro::sleepFor(10ms);
        set(v);
    }
};

} // namespace

TEST(Cubit, PublishesOnlyChangesAndNothingAfterClose) {
    auto cubit = std::make_shared<CounterCubit>();
    std::vector<int> seen;
    cubit->listen([&](const Counter& c) { seen.push_back(c.value); });
    cubit->set(0); // first publication goes out even when equal to the initial state
    cubit->set(0);
    cubit->set(1);
    cubit->set(1);
    cubit->close();
    cubit->set(2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(cubit->state().value, 1);
}

TEST(Cubit, OperationOutlivesItsOwner) {
    auto cubit = std::make_shared<CounterCubit>();
    std::weak_ptr<CounterCubit> weak = cubit;
    // The call runs up to the first co_await, so the reference is held before the reset below.
    auto task = cubit->setLater(5);
    cubit->close();
    cubit.reset();
    EXPECT_FALSE(weak.expired()); // the running operation holds it
    QCoro::waitFor(std::move(task));
    EXPECT_TRUE(weak.expired());
}

TEST(FireAndForget, EscapingFailureReachesTheHandler) {
    std::string caught;
    setUnhandledFailureHandler([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            caught = e.what();
        }
    });
    // The lambda captures nothing, because its object is gone before the coroutine resumes.
    fireAndForget([]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(1ms);
        throw StateError("boom");
    }());
    EXPECT_TRUE(test::waitUntil([&] { return !caught.empty(); }));
    EXPECT_EQ(caught, "StateError: boom");
    // The handler refers to the local variable caught, so it must not stay installed beyond this
    // test.
    setUnhandledFailureHandler(nullptr);
}
