// Failures of the account repository; Api* failures that it does not convert pass through.
#pragma once

#include "core/errors.h"

namespace dormelo {

// Wrong e-mail address or password.
class ClientLoginFailedException : public Exception {
public:
    explicit ClientLoginFailedException(const std::string& message = {})
        : Exception("ClientLoginFailedException", message) {}
};

// The server refused the registration (most often: the address is already in use).
class ClientUsernameAlreadyTakenException : public Exception {
public:
    explicit ClientUsernameAlreadyTakenException(const std::string& message = {})
        : Exception("ClientUsernameAlreadyTakenException", message) {}
};

// The account could not be updated for want of a connection.
class ClientUpdateException : public Exception {
public:
    explicit ClientUpdateException(const std::string& message = {})
        : Exception("ClientUpdateException", message) {}
};

// A password reset was asked for without an account record.
class ClientNotLoggedInException : public Exception {
public:
    explicit ClientNotLoggedInException(const std::string& message = {})
        : Exception("ClientNotLoggedInException", message) {}
};

} // namespace dormelo
