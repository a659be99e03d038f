// Runs a task on a nested event loop and hands back its result or its exception. QCoro::waitFor
// never returns when the task throws (QCoro 0.8), and a task that never finishes would hold the
// test until ctest gives up; runTask fails the test after a deadline instead.
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace dormelo::test {

inline constexpr std::chrono::milliseconds defaultTaskTimeout = std::chrono::seconds(20);

class TaskTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// Shared with the running coroutine, which may outlive runTask when the deadline passes.
template <typename T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr failure;
    QEventLoop* loop = nullptr;

    bool finished() const { return value.has_value() || failure; }
};

template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            T value = co_await std::move(task);
            outcome->value.emplace(std::move(value));
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    if (outcome->loop != nullptr) {
        outcome->loop->quit();
    }
}

} // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = defaultTaskTimeout) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    QCoro::Task<void> settling = detail::settle(std::move(task), outcome);
    if (!outcome->finished()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        outcome->loop = &loop;
        deadline.start(timeout);
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->finished()) {
        const std::string message = "task did not finish within " + std::to_string(timeout.count()) + " ms";
        ADD_FAILURE() << message;
        throw TaskTimedOut(message);
    }
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

} // namespace dormelo::test
