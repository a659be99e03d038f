// Runs heavy work (file reading and writing, container decoding) on the background pool, at a lower
// priority than the window, while the calling coroutine waits without blocking the UI thread:
//
//     auto work = [...] { return ...; };
//     auto running = startInBackground(std::move(work));
//     result = (co_await running).take();
//
// Deliberately not a coroutine taking the work as a parameter, and the work a named variable rather
// than a temporary in the co_await expression: GCC 12 destroys such objects twice.
#pragma once

#include "platform/background_priority.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dormelo {

// QFuture keeps only QException subclasses, so every failure travels as an exception_ptr and is
// raised again on the waiting side by take().
template <typename T>
struct BackgroundOutcome {
    std::optional<T> value;
    std::exception_ptr failure;

    T take() {
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*value);
    }
};

template <typename Work>
auto startInBackground(Work work) -> QFuture<BackgroundOutcome<std::invoke_result_t<Work&>>> {
    using Outcome = BackgroundOutcome<std::invoke_result_t<Work&>>;
    return QtConcurrent::run(&backgroundPool(), [work = std::move(work)]() mutable {
        lowerThisThreadsPriority();
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        releaseThisThreadsCryptoState();
        return outcome;
    });
}

} // namespace dormelo
