#include "pages/login/state/login_state.h"

#include <array>

namespace dormelo {

namespace {

// The enumeration's name, ".", and the value's name; values are listed in their declared order.
template <typename E, std::size_t N>
QString enumText(const char* enumeration, const std::array<const char*, N>& names, E value) {
    const auto index = static_cast<std::size_t>(value);
    return QString::fromLatin1(enumeration) + QLatin1Char('.') +
           (index < N ? QString::fromLatin1(names[index]) : QString());
}

} // namespace

QString toString(LoginErrorType value) {
    return enumText(
        "LoginErrorType",
        std::array{"none", "connectionRefused", "loginFailed", "loginUnavailable", "loginExpired"}, value);
}

QString toString(LoginAttribute value) {
    return enumText("LoginAttribute", std::array{"email", "password"}, value);
}

QString toString(RegisterAttribute value) {
    return enumText("RegisterAttribute",
                    std::array{"email", "password", "passwordRepeat", "displayName", "jobTitle", "address",
                               "tos", "dataProcessing"},
                    value);
}

LoginShowLogin LoginShowLogin::copyWith(const Changes& changes) const {
    return LoginShowLogin{
        changes.email.value_or(email),
        changes.password.value_or(password),
        changes.error.value_or(error),
    };
}

LoginShowRegister LoginShowRegister::copyWith(const Changes& changes) const {
    return LoginShowRegister{
        changes.email.value_or(email),
        changes.password.value_or(password),
        changes.passwordRepeat.value_or(passwordRepeat),
        changes.requiredFieldError ? changes.requiredFieldError : requiredFieldError,
        changes.jobTitle.value_or(jobTitle),
        changes.address.value_or(address),
        changes.displayName.value_or(displayName),
        changes.isTosAccepted.value_or(isTosAccepted),
        changes.isDataProcessingAccepted.value_or(isDataProcessingAccepted),
    };
}

} // namespace dormelo
