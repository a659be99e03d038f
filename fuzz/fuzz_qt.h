// What the Qt-based fuzz targets share: one application object, and running a coroutine whose
// stores all answer at once.
#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <cstdlib>
#include <exception>
#include <optional>

namespace dormelo::fuzz {

inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "dormelo-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// The task's result, or its failure rethrown. The target's stores never suspend, so the task has
// finished when it returns; one that has not is a fault of the target.
template <typename T>
T runNow(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool finished = false;
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T>& value, std::exception_ptr& caught,
                      bool& done) -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(inner));
        } catch (...) {
            caught = std::current_exception();
        }
        done = true;
    }(std::move(task), result, failure, finished);
    if (!finished) {
        std::abort();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

} // namespace dormelo::fuzz
