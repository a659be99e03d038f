// The enumerations that the state holders share with their view-models, declared once: their
// names, where text is needed, come from Qt's meta-object, never from a second hand-kept list.
#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

namespace dormelo {
namespace enums {
Q_NAMESPACE

// loginUnavailable: the server refused or failed otherwise than for wrong credentials;
// loginExpired: the sign-in ran out while the tool was in use.
enum class LoginErrorType { none, connectionRefused, loginFailed, loginUnavailable, loginExpired };
Q_ENUM_NS(LoginErrorType)

enum class LoginAttribute { email, password };
Q_ENUM_NS(LoginAttribute)

enum class RegisterAttribute {
    email,
    password,
    passwordRepeat,
    displayName,
    jobTitle,
    address,
    tos,
    dataProcessing
};
Q_ENUM_NS(RegisterAttribute)

enum class PubKeyStatus { unknown, inSync, outOfSync, doesNotExist };
Q_ENUM_NS(PubKeyStatus)

enum class MenuMessageType {
    generateOverride,
    recommendImport,
    generateDone,
    noKeys,
    exportDone,
    importOverride,
    importFailed,
    importDone,
    importKeyMismatchOnline,
    recommendGenerate,
    handoutCreated,
    // Failures the physician must know of; the message carries the reason in plain words.
    keysNotSaved,
    exportFailed,
    handoutFailed,
};
Q_ENUM_NS(MenuMessageType)

} // namespace enums

using enums::LoginAttribute;
using enums::LoginErrorType;
using enums::MenuMessageType;
using enums::PubKeyStatus;
using enums::RegisterAttribute;

// The value's name as declared, e.g. "outOfSync".
template <typename E>
[[nodiscard]] QString enumKey(E value) {
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

} // namespace dormelo
