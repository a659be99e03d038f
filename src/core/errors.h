// The two failure roots shared by every layer.
//
// Exception: an expected condition (a refused request, a damaged file) that a handler may turn
// into a state with a message. Error: a defect (a wrong type, an unset value); handlers let it pass
// on to the crash reporter.
#pragma once

#include <stdexcept>
#include <string>

namespace dormelo {

// A failure's text: its class's name, then the message if there is one.
[[nodiscard]] inline std::string failureText(const char* name, const std::string& message) {
    return message.empty() ? std::string(name) : std::string(name) + ": " + message;
}

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

protected:
    Exception(const char* name, const std::string& message)
        : std::runtime_error(failureText(name, message)) {}
};

class Error : public std::logic_error {
public:
    using std::logic_error::logic_error;

protected:
    Error(const char* name, const std::string& message)
        : std::logic_error(failureText(name, message)) {}
};

// Defects.
class TypeError : public Error {
public:
    explicit TypeError(const std::string& message = {})
        : Error("TypeError", message) {}
};

class ArgumentError : public Error {
public:
    explicit ArgumentError(const std::string& message = {})
        : Error("ArgumentError", message) {}
};

class StateError : public Error {
public:
    explicit StateError(const std::string& message = {})
        : Error("StateError", message) {}
};

// Expected conditions shared by several layers.
class FormatException : public Exception {
public:
    explicit FormatException(const std::string& message = {})
        : Exception("FormatException", message) {}
};

class FileSystemException : public Exception {
public:
    explicit FileSystemException(const std::string& message = {})
        : Exception("FileSystemException", message) {}
};

} // namespace dormelo
