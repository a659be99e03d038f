// The two failure roots shared by every layer.
//
// Exception: an expected condition (a refused request, a damaged file) that a handler may turn
// into a state with a message. Error: a defect (a wrong type, an unset value); handlers let it pass
// on to the crash reporter.
#pragma once

#include <stdexcept>
#include <string>

namespace dormelo {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Error : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Declares a field-less exception class whose default message is its own name.
#define DORMELO_DECLARE_FAILURE(Name, Base)                                                                  \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        Name()                                                                                               \
            : Base(#Name) {}                                                                                 \
        explicit Name(const std::string& message)                                                            \
            : Base(std::string(#Name ": ") + message) {}                                                     \
    }

// Defects.
DORMELO_DECLARE_FAILURE(TypeError, Error);
DORMELO_DECLARE_FAILURE(ArgumentError, Error);
DORMELO_DECLARE_FAILURE(StateError, Error);

// Expected conditions shared by several layers.
DORMELO_DECLARE_FAILURE(FormatException, Exception);
DORMELO_DECLARE_FAILURE(FileSystemException, Exception);

} // namespace dormelo
