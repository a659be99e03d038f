// How a command ends when it cannot do its job: a German message for the user and the exit code.
#pragma once

#include <sstream>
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

// A file name or value inside German quotation marks. (A stream, not "„" + text + "“": GCC 12
// reports a false -Wrestrict on that at -O3.)
inline std::string quoted(const std::string& text) {
    std::ostringstream result;
    result << "„" << text << "“";
    return result.str();
}

} // namespace nocta
