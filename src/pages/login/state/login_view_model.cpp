#include "pages/login/state/login_view_model.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"

#include <array>
#include <utility>

namespace dormelo {

namespace {

struct MessageRow {
    LoginViewModel::RegisterField field;
    int bit;
    const char* message;
};

// In order: per field, the first matching row gives the message.
constexpr std::array messageRows{
    MessageRow{LoginViewModel::RegisterField::email, register_error::emailEmpty,
               "E-Mail Adresse darf nicht leer sein."},
    MessageRow{LoginViewModel::RegisterField::email, register_error::refusedByServer,
               "E-Mail Adresse wird bereits verwendet."},
    MessageRow{LoginViewModel::RegisterField::email, register_error::emailWithoutAt,
               "Bitte E-Mail Adresse überprüfen."},
    MessageRow{LoginViewModel::RegisterField::password, register_error::passwordEmpty,
               "Passwort darf nicht leer sein."},
    MessageRow{LoginViewModel::RegisterField::password, register_error::passwordTooShort,
               "Das Passwort muss länger als 8 Zeichen sein."},
    MessageRow{LoginViewModel::RegisterField::password, register_error::passwordsDiffer,
               "Passwörter stimmen nicht überein."},
    MessageRow{LoginViewModel::RegisterField::displayName, register_error::displayNameEmpty,
               "Anzeigename darf nicht leer sein."},
    MessageRow{LoginViewModel::RegisterField::jobTitle, register_error::jobTitleEmpty,
               "Berufsbezeichnung darf nicht leer sein."},
    MessageRow{LoginViewModel::RegisterField::address, register_error::addressEmpty,
               "Adresse darf nicht leer sein."},
    MessageRow{LoginViewModel::RegisterField::dataProcessing, register_error::dataProcessingNotAccepted,
               "Bitte akzeptieren, um fortzufahren"},
    MessageRow{LoginViewModel::RegisterField::tos, register_error::tosNotAccepted,
               "Bitte akzeptieren, um fortzufahren"},
};

const std::pair<const char*, RegisterAttribute> registerAttributes[] = {
    {"email", RegisterAttribute::email},
    {"password", RegisterAttribute::password},
    {"passwordRepeat", RegisterAttribute::passwordRepeat},
    {"displayName", RegisterAttribute::displayName},
    {"jobTitle", RegisterAttribute::jobTitle},
    {"address", RegisterAttribute::address},
    {"tos", RegisterAttribute::tos},
    {"dataProcessing", RegisterAttribute::dataProcessing},
};

} // namespace

QString LoginViewModel::_errorMessage(RegisterField field, int requiredFieldError) {
    for (const MessageRow& row : messageRows) {
        if (row.field == field && (requiredFieldError & row.bit) != 0) {
            return QString::fromUtf8(row.message);
        }
    }
    return {};
}

QStringList LoginViewModel::jobTitles() {
    return {QStringLiteral("Arzt*in"), QStringLiteral("Therapeut*in"),
            QStringLiteral("Gesundheitsexpert*in")};
}

void LoginViewModel::setMainApp(MainAppViewModel* mainApp) {
    if (m_mainApp == mainApp) {
        return;
    }
    m_mainApp = mainApp;
    emit mainAppChanged();
}

void LoginViewModel::setUp(RepositoryRegistry& registry) {
    if (m_cubit) {
        return;
    }
    if (m_mainApp == nullptr || !m_mainApp->cubit()) {
        throw StateError("the login page was built without the app-wide state holder");
    }
    bindCubit(std::make_shared<LoginCubit>(registry.clientRepository(), m_mainApp->cubit()));
    load();
}

void LoginViewModel::bindCubit(std::shared_ptr<LoginCubit> cubit) {
    m_cubit.bind(std::move(cubit), [this] { emit stateChanged(); });
    emit stateChanged();
}

QString LoginViewModel::kind() const {
    if (!m_cubit) {
        return QStringLiteral("LoginLoading");
    }
    struct Name {
        QString operator()(const LoginLoading&) const { return QStringLiteral("LoginLoading"); }
        QString operator()(const LoginShowLogin&) const { return QStringLiteral("LoginShowLogin"); }
        QString operator()(const LoginShowRegister&) const { return QStringLiteral("LoginShowRegister"); }
        QString operator()(const LoginError&) const { return QStringLiteral("LoginError"); }
        QString operator()(const LoginRegisterSuccessful&) const {
            return QStringLiteral("LoginRegisterSuccessful");
        }
    };
    return std::visit(Name{}, m_cubit->state());
}

bool LoginViewModel::showLoginError() const {
    const auto* form = as<LoginShowLogin>();
    return form != nullptr && form->error != LoginErrorType::none;
}

QString LoginViewModel::loginErrorText() const {
    const auto* form = as<LoginShowLogin>();
    if (form == nullptr) {
        return {};
    }
    switch (form->error) {
    case LoginErrorType::loginFailed:
        return QStringLiteral("Login fehlgeschlagen. Nutzername oder Password falsch.");
    case LoginErrorType::loginUnavailable:
        return QStringLiteral("Anmeldung fehlgeschlagen. Bitte versuchen Sie es später noch einmal.");
    case LoginErrorType::loginExpired:
        return QStringLiteral("Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.");
    case LoginErrorType::none:
    case LoginErrorType::connectionRefused:
        break;
    }
    return {};
}

QString LoginViewModel::registerErrorText() const {
    return (requiredFieldError() & register_error::registrationFailed) != 0
               ? QStringLiteral("Registrierung fehlgeschlagen. Bitte versuchen Sie es später noch einmal.")
               : QString();
}

QString LoginViewModel::errorType() const {
    const auto* error = as<LoginError>();
    return error != nullptr ? toString(error->errorType) : QString();
}

QString LoginViewModel::jobTitle() const {
    const auto* form = as<LoginShowRegister>();
    return form != nullptr ? form->jobTitle : QString();
}

bool LoginViewModel::isTosAccepted() const {
    const auto* form = as<LoginShowRegister>();
    return form != nullptr && form->isTosAccepted;
}

bool LoginViewModel::isDataProcessingAccepted() const {
    const auto* form = as<LoginShowRegister>();
    return form != nullptr && form->isDataProcessingAccepted;
}

int LoginViewModel::requiredFieldError() const {
    const auto* form = as<LoginShowRegister>();
    return form != nullptr ? form->requiredFieldError.value_or(0) : 0;
}

void LoginViewModel::load() {
    if (m_cubit) {
        fireAndForget(m_cubit->load());
    }
}

void LoginViewModel::login() {
    if (m_cubit) {
        fireAndForget(m_cubit->login());
    }
}

void LoginViewModel::registerClient() {
    if (m_cubit) {
        fireAndForget(m_cubit->registerClient());
    }
}

void LoginViewModel::switchView() {
    if (m_cubit) {
        m_cubit->switchView();
    }
}

void LoginViewModel::showLoginView() {
    if (m_cubit) {
        m_cubit->showLoginView();
    }
}

void LoginViewModel::showRegisterView() {
    if (m_cubit) {
        m_cubit->showRegisterView();
    }
}

void LoginViewModel::setLoginAttributes(const QString& attribute, const QString& text) {
    if (!m_cubit) {
        return;
    }
    if (attribute == QLatin1String("email")) {
        m_cubit->setLoginAttributes(LoginAttribute::email, text);
    } else if (attribute == QLatin1String("password")) {
        m_cubit->setLoginAttributes(LoginAttribute::password, text);
    } else {
        // A slip of the page's own code; reported, never thrown into the QML engine.
        reportUnhandledFailure(
            std::make_exception_ptr(ArgumentError("no login field " + attribute.toStdString())));
    }
}

void LoginViewModel::setRegisterAttributes(const QString& attribute, const QVariant& value) {
    if (!m_cubit) {
        return;
    }
    for (const auto& [name, registerAttribute] : registerAttributes) {
        if (attribute != QLatin1String(name)) {
            continue;
        }
        switch (registerAttribute) {
        case RegisterAttribute::tos:
        case RegisterAttribute::dataProcessing:
            m_cubit->setRegisterAttributes(registerAttribute, value.toBool());
            return;
        case RegisterAttribute::displayName:
        case RegisterAttribute::address:
            m_cubit->setRegisterAttributes(registerAttribute, value.toString().trimmed());
            return;
        default:
            m_cubit->setRegisterAttributes(registerAttribute, value.toString());
            return;
        }
    }
    reportUnhandledFailure(
        std::make_exception_ptr(ArgumentError("no registration field " + attribute.toStdString())));
}

void LoginViewModel::visitTos() {
    if (m_cubit) {
        fireAndForget(m_cubit->visitTos());
    }
}

void LoginViewModel::visitDataprocessing() {
    if (m_cubit) {
        fireAndForget(m_cubit->visitDataprocessing());
    }
}

QString LoginViewModel::typed(const QString& attribute) const {
    if (const auto* form = as<LoginShowLogin>()) {
        if (attribute == QLatin1String("email")) {
            return form->email;
        }
        if (attribute == QLatin1String("password")) {
            return form->password;
        }
    } else if (const auto* form = as<LoginShowRegister>()) {
        const std::pair<const char*, const QString*> fields[] = {
            {"email", &form->email},
            {"password", &form->password},
            {"passwordRepeat", &form->passwordRepeat},
            {"displayName", &form->displayName},
            {"address", &form->address},
        };
        for (const auto& [name, value] : fields) {
            if (attribute == QLatin1String(name)) {
                return *value;
            }
        }
    }
    return {};
}

} // namespace dormelo
