// How a command ends when it cannot do its job: a German message for the user and the exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace nocta {

enum ExitCode : int {
    exitSuccess = 0,
    exitFailed = 1,   // decryption or file access failed
    exitBadUsage = 2, // the command line is wrong
};

class Failure : public std::runtime_error {
public:
    Failure(ExitCode exitCode, const std::string& message)
        : std::runtime_error(message)
        , m_exitCode(exitCode) {}
    [[nodiscard]] ExitCode exitCode() const { return m_exitCode; }

private:
    ExitCode m_exitCode;
};

} // namespace nocta
