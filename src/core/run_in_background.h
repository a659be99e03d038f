// Runs work on a worker thread while the calling coroutine waits without blocking the UI thread:
//
//     auto work = [...] { return ...; };
//     auto running = runInBackground(BackgroundPriority::low, std::move(work));
//     result = (co_await running).take();
//
// Deliberately not a coroutine taking the work as a parameter, and the work a named variable rather
// than a temporary in the co_await expression: GCC 12 destroys such objects twice. The same compiler
// sets the other rules of this project's coroutines (each place says "see run_in_background.h"):
// an awaited result is taken into a variable before it is tested (an `if` whose condition
// suspended, left by co_return, destroys the awaited task twice or resumes a destroyed frame);
// brace lists are built outside coroutines (miscompiled inside); a member is copied before
// co_return (its operand is moved from, even a member).
#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace dormelo {

// Work the physician does not wait for (decoding, file reading and writing) gives way to the window:
// it runs on a pool of its own whose threads run at a lower scheduling priority, so that the UI
// thread gets a processor as soon as it has something to do, even while every core decodes. Threads
// that such work starts keep that priority (Linux threads inherit it, on Windows the decoder hands
// it on). Work the physician waits for (key generation, the handout) runs at normal priority.
enum class BackgroundPriority { low, normal };

// The pool of low-priority work.
[[nodiscard]] QThreadPool& backgroundPool();

// Lowers the calling thread for good; low-priority tasks call it as they start. (An unprivileged
// Linux process could not raise the nice value again anyway.)
void lowerThisThreadsPriority();

// Frees what OpenSSL keeps for the calling thread (its random generators, its error queue); every
// task calls it as it ends. OpenSSL would free it when the thread ends, but a pool thread can end
// after OpenSSL's own clean-up at exit, and then it is left behind.
void releaseThisThreadsCryptoState();

// The pool for work of that priority.
[[nodiscard]] QThreadPool& poolFor(BackgroundPriority priority);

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
auto runInBackground(BackgroundPriority priority, Work work)
    -> QFuture<BackgroundOutcome<std::invoke_result_t<Work&>>> {
    using Outcome = BackgroundOutcome<std::invoke_result_t<Work&>>;
    return QtConcurrent::run(&poolFor(priority), [priority, work = std::move(work)]() mutable {
        if (priority == BackgroundPriority::low) {
            lowerThisThreadsPriority();
        }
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
