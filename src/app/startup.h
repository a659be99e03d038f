// The pieces of start-up that tests check on their own.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace dormelo {

// The container to open once the workflow shows: exactly one argument that names an existing
// file; anything else gives none. No extension test here (the workflow ignores other files).
std::optional<QString> startupFilePath(const QStringList& arguments);

// The debug line written at start: "args: " and the argument count.
QString argumentsLine(const QStringList& arguments);

// Runs one platform service's set-up; a failure becomes one console line naming the service and
// start-up goes on. Returns whether the set-up succeeded.
bool registerService(const char* name, const std::function<void()>& setUp);

// Tells the user of a failed start where no console is seen: a message box on Windows, where the
// program has no console; nothing elsewhere (the console line suffices).
void showStartupFailure(const QString& text);

// Start-up failed and the process is about to end: the crash report is kept for the next start
// (the event loop that would send it never runs), one console line says so and `tell` shows it,
// and reports of earlier starts still on their way get at most startupSendBound for their answer.
// Returns the exit code.
int failStartup(std::exception_ptr failure,
                const std::function<void(const QString&)>& tell = showStartupFailure);
inline constexpr std::chrono::seconds startupSendBound{3};

} // namespace dormelo
