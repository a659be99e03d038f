// Everything that is started without waiting goes through fireAndForget, so that a failure
// escaping it reaches the crash reporter instead of vanishing.
#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>

namespace dormelo {

using UnhandledFailureHandler = std::function<void(std::exception_ptr)>;

// Installed once at start-up by the crash reporter; without one, failures go to stderr.
void setUnhandledFailureHandler(UnhandledFailureHandler handler);
void reportUnhandledFailure(std::exception_ptr failure);

// Runs the task to completion in the background of the event loop.
void fireAndForget(QCoro::Task<void> task);

} // namespace dormelo
