// What the login page says: the message under each field of the registration form, the login
// form's error row, and the job titles offered.
#pragma once

#include "pages/login/state/login_state.h"

#include <QString>
#include <QStringList>

namespace dormelo {

// The fields of the registration form that can carry a message.
enum class RegisterField { email, password, displayName, jobTitle, address, dataProcessing, tos };

// The message under one field of the registration form for a validation bit set; empty text when
// the field has none. The first matching bit of the field wins.
[[nodiscard]] QString registerFieldMessage(RegisterField field, int requiredFieldError);
// Under the register button when the registration failed for another reason than the address.
[[nodiscard]] QString registrationFailedText(int requiredFieldError);
// The login form's error row; empty text where it shows none.
[[nodiscard]] QString loginErrorText(LoginErrorType error);
[[nodiscard]] QStringList jobTitles();

} // namespace dormelo
