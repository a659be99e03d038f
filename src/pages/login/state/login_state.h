// States of the login page: resuming a stored sign-in, the login form, the registration form, the
// connection error view and the registration success view.
#pragma once

#include "pages/shared_enums.h"

#include <QString>
#include <optional>
#include <variant>

namespace dormelo {

// "LoginErrorType.loginFailed" and the like.
[[nodiscard]] QString toString(LoginErrorType value);
[[nodiscard]] QString toString(LoginAttribute value);
[[nodiscard]] QString toString(RegisterAttribute value);

// Bits of LoginShowRegister::requiredFieldError.
namespace register_error {
inline constexpr int refusedByServer = 2;
inline constexpr int emailWithoutAt = 4;
inline constexpr int emailEmpty = 8;
inline constexpr int passwordTooShort = 16;
inline constexpr int passwordEmpty = 32;
inline constexpr int passwordsDiffer = 64;
inline constexpr int displayNameEmpty = 128;
inline constexpr int jobTitleEmpty = 256;
inline constexpr int addressEmpty = 512;
inline constexpr int tosNotAccepted = 1024;
inline constexpr int dataProcessingNotAccepted = 2048;
// The server failed or refused for another reason than the address (replaces all other bits).
inline constexpr int registrationFailed = 4096;
} // namespace register_error

struct LoginLoading {
    bool operator==(const LoginLoading&) const = default;
};

struct LoginShowLogin {
    QString email{};
    QString password{};
    LoginErrorType error = LoginErrorType::none;

    // Fields left out keep their present value.
    struct Changes {
        std::optional<QString> email = std::nullopt;
        std::optional<QString> password = std::nullopt;
        std::optional<LoginErrorType> error = std::nullopt;
    };
    [[nodiscard]] LoginShowLogin copyWith(const Changes& changes) const;

    bool operator==(const LoginShowLogin&) const = default;
};

struct LoginShowRegister {
    QString email{};
    QString password{};
    QString passwordRepeat{};
    // The validation bits of the last press of the register button; nothing or 0: no error.
    std::optional<int> requiredFieldError = std::nullopt;
    QString jobTitle{};
    QString address{};
    QString displayName{};
    bool isTosAccepted = false;
    bool isDataProcessingAccepted = false;

    struct Changes {
        std::optional<QString> email = std::nullopt;
        std::optional<QString> password = std::nullopt;
        std::optional<QString> passwordRepeat = std::nullopt;
        std::optional<int> requiredFieldError = std::nullopt;
        std::optional<QString> jobTitle = std::nullopt;
        std::optional<QString> address = std::nullopt;
        std::optional<QString> displayName = std::nullopt;
        std::optional<bool> isTosAccepted = std::nullopt;
        std::optional<bool> isDataProcessingAccepted = std::nullopt;
    };
    [[nodiscard]] LoginShowRegister copyWith(const Changes& changes) const;

    bool operator==(const LoginShowRegister&) const = default;
};

struct LoginError {
    LoginErrorType errorType = LoginErrorType::connectionRefused;
    bool operator==(const LoginError&) const = default;
};

struct LoginRegisterSuccessful {
    bool operator==(const LoginRegisterSuccessful&) const = default;
};

using LoginState =
    std::variant<LoginLoading, LoginShowLogin, LoginShowRegister, LoginError, LoginRegisterSuccessful>;

} // namespace dormelo
