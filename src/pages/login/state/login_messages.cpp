/*
 * Turns the error bits of the registration form and the error kinds of the sign-in into the German
 * texts shown to the user. The registration bits are looked up in a constant table, the sign-in
 * errors in a switch. The functions keep no state, so the same arguments give the same text, and
 * an empty string means that there is nothing to show.
 */
#include "pages/login/state/login_messages.h"

#include <array>

namespace dormelo {

namespace {

// Ties one bit to the field it is shown under. The field is needed beside the bit because several
// bits belong to the same field.
struct MessageRow {
    RegisterField field;
    int bit;
    const char* message;
};

// In order: per field, the first matching row gives the message.
constexpr std::array messageRows{
    MessageRow{RegisterField::email, register_error::emailEmpty, "E-Mail Adresse darf nicht leer sein."},
    MessageRow{RegisterField::email, register_error::refusedByServer,
               "E-Mail Adresse wird bereits verwendet."},
    MessageRow{RegisterField::email, register_error::emailWithoutAt, "Bitte E-Mail Adresse überprüfen."},
    MessageRow{RegisterField::password, register_error::passwordEmpty, "Passwort darf nicht leer sein."},
    MessageRow{RegisterField::password, register_error::passwordTooShort,
               "Das Passwort muss länger als 8 Zeichen sein."},
    MessageRow{RegisterField::password, register_error::passwordsDiffer, "Passwörter stimmen nicht überein."},
    MessageRow{RegisterField::displayName, register_error::displayNameEmpty,
               "Anzeigename darf nicht leer sein."},
    MessageRow{RegisterField::jobTitle, register_error::jobTitleEmpty,
               "Berufsbezeichnung darf nicht leer sein."},
    MessageRow{RegisterField::address, register_error::addressEmpty, "Adresse darf nicht leer sein."},
    MessageRow{RegisterField::dataProcessing, register_error::dataProcessingNotAccepted,
               "Bitte akzeptieren, um fortzufahren"},
    MessageRow{RegisterField::tos, register_error::tosNotAccepted, "Bitte akzeptieren, um fortzufahren"},
};

} // namespace

QString registerFieldMessage(RegisterField field, int requiredFieldError) {
    for (const MessageRow& row : messageRows) {
        // With bits 8 and 4 set (12), the e-mail field stops at the emailEmpty row, since 12 & 8
        // is not 0, and the emailWithoutAt row is not reached. Moving rows of one field therefore
        // changes which message wins.
        if (row.field == field && (requiredFieldError & row.bit) != 0) {
            // The literals contain umlauts, so they have to be read as UTF-8.
            return QString::fromUtf8(row.message);
        }
    }
    // Also reached for registrationFailed (4096), which has no row because it belongs to no single
    // field.
    return {};
}

QString registrationFailedText(int requiredFieldError) {
    // The bit is tested with a mask, not by equality: 4096 gives the text, while 12 gives none.
    return (requiredFieldError & register_error::registrationFailed) != 0
               ? QStringLiteral("Registrierung fehlgeschlagen. Bitte versuchen Sie es später noch einmal.")
               : QString();
}

QString loginErrorText(LoginErrorType error) {
    switch (error) {
    case LoginErrorType::loginFailed:
        return QStringLiteral("Login fehlgeschlagen. Nutzername oder Password falsch.");
    case LoginErrorType::loginUnavailable:
        return QStringLiteral("Anmeldung fehlgeschlagen. Bitte versuchen Sie es später noch einmal.");
    case LoginErrorType::loginExpired:
        return QStringLiteral("Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.");
    // These two have no text in the login form. They are listed instead of using a default, so a
    // compiler that checks switches can point out a newly added error kind.
    case LoginErrorType::none:
    case LoginErrorType::connectionRefused:
        break;
    }
    return {};
}

// The position in this list is the index that LoginViewModel::jobTitleIndex reports, while the
// form keeps the text itself. A changed spelling no longer matches a title already chosen.
QStringList jobTitles() {
    return {QStringLiteral("Arzt*in"), QStringLiteral("Therapeut*in"),
            QStringLiteral("Gesundheitsexpert*in")};
}

} // namespace dormelo
