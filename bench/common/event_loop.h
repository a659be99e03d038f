// Turning the event loop from a benchmark's main line, for set-up steps and for waiting on a holder.
#pragma once

#include "core/fire_and_forget.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

namespace dormelo::bench {

// Waits, turning the event loop, until the task is done, and hands back its result.
template <typename T>
T settle(QCoro::Task<T> task) {
    std::optional<T> result;
    QEventLoop loop;
    auto run = [](QCoro::Task<T> t, std::optional<T>& out, QEventLoop& l) -> QCoro::Task<void> {
        T value = co_await std::move(t);
        out = std::move(value);
        l.quit();
    };
    fireAndForget(run(std::move(task), result, loop));
    if (!result) {
        loop.exec();
    }
    return std::move(*result);
}

// Turns the event loop until the holder publishes a state for which done() holds (or holds one
// already); throws after the deadline.
template <typename Holder, typename Done>
void waitForState(Holder& holder, Done done, std::chrono::milliseconds deadline) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const int listener = holder.listen([&](const auto&) {
        if (done()) {
            loop.quit();
        }
    });
    timer.start(deadline);
    loop.exec();
    holder.unlisten(listener);
    if (!done()) {
        throw std::runtime_error("the holder did not get there in time");
    }
}

} // namespace dormelo::bench
