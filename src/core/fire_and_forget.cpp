#include "core/fire_and_forget.h"

#include <cstdio>
#include <utility>

namespace dormelo {
namespace {

UnhandledFailureHandler& handler() {
    static UnhandledFailureHandler instance;
    return instance;
}

QCoro::Task<void> runGuarded(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledFailure(std::current_exception());
    }
}

} // namespace

void setUnhandledFailureHandler(UnhandledFailureHandler newHandler) {
    handler() = std::move(newHandler);
}

void reportUnhandledFailure(std::exception_ptr failure) {
    if (handler()) {
        handler()(std::move(failure));
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled failure: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled failure of unknown type\n");
    }
}

void fireAndForget(QCoro::Task<void> task) {
    // QCoro tasks start eagerly and keep their frame alive until they finish, so dropping the
    // returned task here is safe.
    auto guarded = runGuarded(std::move(task));
    Q_UNUSED(guarded);
}

} // namespace dormelo
