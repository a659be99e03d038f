/*
 * Spells the login enumerations as text and builds changed copies of the two form states. The
 * states are plain values: copyWith leaves its source untouched and returns a new state.
 */
#include "pages/login/state/login_state.h"

namespace dormelo {

namespace {

// The enumeration's name, ".", and the value's name.
template <typename E>
QString enumText(E value) {
    // QMetaEnum::fromType compiles just for enumerations registered with Qt's meta-object system.
    return QString::fromLatin1(QMetaEnum::fromType<E>().enumName()) + QLatin1Char('.') + enumKey(value);
}

} // namespace

QString toString(LoginErrorType value) {
    return enumText(value);
}

QString toString(LoginAttribute value) {
    return enumText(value);
}

QString toString(RegisterAttribute value) {
    return enumText(value);
}

// An empty string counts as a given value and clears the field; nullopt keeps the old one. The
// initializers are positional, so swapping e-mail and password would still compile.
LoginShowLogin LoginShowLogin::copyWith(const Changes& changes) const {
    return LoginShowLogin{
        changes.email.value_or(email),
        changes.password.value_or(password),
        changes.error.value_or(error),
    };
}

// requiredFieldError is itself optional, so it is chosen without value_or. With 12 stored, a
// change of 0 gives 0 and a missing change keeps 12; a change cannot bring it back to nullopt.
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
