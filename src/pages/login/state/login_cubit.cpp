#include "pages/login/state/login_cubit.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "data_providers/api_exceptions.h"
#include "pages/legal_pages.h"

#include <exception>

namespace dormelo {

namespace {

// Characters, not UTF-16 units, so that a letter outside the BMP counts once.
qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}

// The form without the validation result, to recognise the same form sent twice.
LoginShowRegister withoutValidation(LoginShowRegister form) {
    form.requiredFieldError.reset();
    return form;
}

} // namespace

LoginCubit::LoginCubit(std::shared_ptr<ClientRepository> clientRepository,
                       std::shared_ptr<MainAppCubit> mainApp, std::shared_ptr<UrlLauncher> urlLauncher)
    : Cubit(LoginLoading{})
    , m_clientRepository(std::move(clientRepository))
    , m_mainApp(std::move(mainApp))
    , m_urlLauncher(std::move(urlLauncher)) {}

QCoro::Task<void> LoginCubit::load() {
    auto self = keepAlive();
    publish(LoginLoading{});
    bool expired = false;
    try {
        // Awaited into a variable first (see core/run_in_background.h).
        const bool restored = co_await m_clientRepository->restore();
        if (!restored) {
            publish(LoginShowLogin{.error = _openingNotice()});
            co_return;
        }
        co_await m_mainApp->verifyLogin();
        // Without an account record the app stays on the login page; it must not keep waiting.
        if (std::holds_alternative<MainAppLogin>(m_mainApp->state())) {
            publish(LoginShowLogin{.error = _openingNotice()});
        }
    } catch (const ApiTokenExpiredException&) {
        expired = true;
    } catch (const ApiConnectionRefusedException&) {
        publish(LoginError{LoginErrorType::connectionRefused});
    } catch (const ApiConnectionServerNotReachableException&) {
        publish(LoginError{LoginErrorType::connectionRefused});
    } catch (const ApiLoginFailedException&) {
        publish(LoginError{LoginErrorType::connectionRefused});
    } catch (...) {
        // Anything else (a server error, an answer of the wrong shape) is a fault worth a report,
        // but the page offers the retry instead of waiting for good.
        reportUnhandledFailure(std::current_exception());
        publish(LoginError{LoginErrorType::connectionRefused});
    }
    if (expired) {
        // The stored sign-in ran out before this start: forgotten, so the next start does not try
        // it again, and the form says why it is shown, as when a sign-in runs out during use.
        co_await m_clientRepository->logout();
        publish(LoginShowLogin{.error = LoginErrorType::loginExpired});
    }
}

QCoro::Task<void> LoginCubit::login() {
    auto self = keepAlive();
    const auto* present = std::get_if<LoginShowLogin>(&state());
    if (present == nullptr) {
        co_return;
    }
    const LoginShowLogin form = *present;
    LoginErrorType error = LoginErrorType::none;
    try {
        const bool signedIn = co_await m_clientRepository->login(form.email, form.password);
        if (signedIn) {
            // Awaited, so that a check of the account that fails is not lost.
            co_await m_mainApp->verifyLogin();
            // Without an account record the app stays on the login page.
            if (std::holds_alternative<MainAppLogin>(m_mainApp->state())) {
                error = LoginErrorType::loginUnavailable;
            }
        }
    } catch (const ClientLoginFailedException&) {
        error = LoginErrorType::loginFailed;
    } catch (const ApiConnectionRefusedException&) {
        error = LoginErrorType::connectionRefused;
    } catch (const Exception&) {
        // The server refused or failed (403, 429, 500, an answer of the wrong shape): nothing to report.
        error = LoginErrorType::loginUnavailable;
    } catch (...) {
        reportUnhandledFailure(std::current_exception());
        error = LoginErrorType::loginUnavailable;
    }
    if (error == LoginErrorType::connectionRefused) {
        publish(LoginError{LoginErrorType::connectionRefused});
    } else if (error != LoginErrorType::none) {
        // What was typed meanwhile stays; the result lands on the form of the attempt otherwise.
        const auto* now = std::get_if<LoginShowLogin>(&state());
        publish((now != nullptr ? *now : form).copyWith({.error = error}));
    }
}

QCoro::Task<void> LoginCubit::registerClient() {
    auto self = keepAlive();
    const auto* present = std::get_if<LoginShowRegister>(&state());
    if (present == nullptr) {
        co_return;
    }
    const LoginShowRegister form = *present;
    const int bits = _checkRequiredRegisterFields(form);
    if (bits != 0) {
        publish(form.copyWith({.requiredFieldError = bits}));
        co_return;
    }
    const LoginShowRegister sent = withoutValidation(form);
    if (m_registering == sent) {
        co_return;
    }
    m_registering = sent;
    std::optional<int> refusal;
    bool noAnswer = false;
    try {
        co_await m_clientRepository->registerClient(form.email, form.password, form.passwordRepeat,
                                                    form.jobTitle, form.displayName, form.address);
    } catch (const ClientUsernameAlreadyTakenException&) {
        refusal = register_error::refusedByServer;
    } catch (const ApiConnectionRefusedException&) {
        noAnswer = true;
    } catch (const Exception&) {
        refusal = register_error::registrationFailed;
    } catch (...) {
        reportUnhandledFailure(std::current_exception());
        refusal = register_error::registrationFailed;
    }
    m_registering.reset();
    if (noAnswer) {
        publish(LoginError{LoginErrorType::connectionRefused});
    } else if (refusal) {
        // What was entered stays, also what was changed while the answer was on its way.
        const auto* now = std::get_if<LoginShowRegister>(&state());
        publish((now != nullptr ? *now : form).copyWith({.requiredFieldError = refusal}));
    } else {
        publish(LoginRegisterSuccessful{});
    }
}

void LoginCubit::switchView() {
    if (std::holds_alternative<LoginShowLogin>(state())) {
        showRegisterView();
    } else if (std::holds_alternative<LoginShowRegister>(state())) {
        showLoginView();
    }
}

void LoginCubit::showLoginView() {
    publish(LoginShowLogin{});
}

void LoginCubit::showRegisterView() {
    publish(LoginShowRegister{});
}

void LoginCubit::setLoginAttributes(LoginAttribute attribute, const QString& text) {
    const auto* present = std::get_if<LoginShowLogin>(&state());
    if (present == nullptr) {
        return;
    }
    switch (attribute) {
    case LoginAttribute::email:
        publish(present->copyWith({.email = text}));
        break;
    case LoginAttribute::password:
        publish(present->copyWith({.password = text}));
        break;
    }
}

void LoginCubit::setRegisterAttributes(RegisterAttribute attribute,
                                       const std::variant<QString, bool>& value) {
    const auto* present = std::get_if<LoginShowRegister>(&state());
    if (present == nullptr) {
        return;
    }
    const auto text = [&] {
        const auto* t = std::get_if<QString>(&value);
        if (t == nullptr) {
            throw ArgumentError("a text field was given a boolean");
        }
        return *t;
    };
    const auto flag = [&] {
        const auto* b = std::get_if<bool>(&value);
        if (b == nullptr) {
            throw ArgumentError("an acceptance was given a text");
        }
        return *b;
    };
    LoginShowRegister::Changes changes;
    switch (attribute) {
    case RegisterAttribute::email:
        changes.email = text();
        break;
    case RegisterAttribute::password:
        changes.password = text();
        break;
    case RegisterAttribute::passwordRepeat:
        changes.passwordRepeat = text();
        break;
    case RegisterAttribute::displayName:
        changes.displayName = text();
        break;
    case RegisterAttribute::jobTitle:
        changes.jobTitle = text();
        break;
    case RegisterAttribute::address:
        changes.address = text();
        break;
    case RegisterAttribute::tos:
        changes.isTosAccepted = flag();
        break;
    case RegisterAttribute::dataProcessing:
        changes.isDataProcessingAccepted = flag();
        break;
    }
    publish(present->copyWith(changes));
}

int LoginCubit::_checkRequiredRegisterFields(const LoginShowRegister& form) {
    using namespace register_error;
    int bits = 0;
    if (form.email.isEmpty()) {
        bits += emailEmpty;
    }
    if (!form.email.contains(QLatin1Char('@'))) {
        bits += emailWithoutAt;
    }
    const qsizetype passwordLength = characterCount(form.password);
    if (passwordLength < 8) {
        bits += passwordTooShort;
    }
    if (form.password.isEmpty()) {
        bits += passwordEmpty;
    }
    if (passwordLength >= 8 && form.password != form.passwordRepeat) {
        bits += passwordsDiffer;
    }
    if (form.jobTitle.isEmpty()) {
        bits += jobTitleEmpty;
    }
    if (form.displayName.isEmpty()) {
        bits += displayNameEmpty;
    }
    if (form.address.isEmpty()) {
        bits += addressEmpty;
    }
    if (!form.isTosAccepted) {
        bits += tosNotAccepted;
    }
    if (!form.isDataProcessingAccepted) {
        bits += dataProcessingNotAccepted;
    }
    return bits;
}

LoginErrorType LoginCubit::_openingNotice() const {
    const auto* login = std::get_if<MainAppLogin>(&m_mainApp->state());
    return login != nullptr && login->loginExpired ? LoginErrorType::loginExpired : LoginErrorType::none;
}

QUrl LoginCubit::termsUrl() {
    return LegalPages::termsUrl();
}

QUrl LoginCubit::dataProcessingAgreementUrl() {
    return LegalPages::dataProcessingAgreementUrl();
}

QCoro::Task<void> LoginCubit::visitTos() {
    return visit(termsUrl());
}

QCoro::Task<void> LoginCubit::visitDataprocessing() {
    return visit(dataProcessingAgreementUrl());
}

QCoro::Task<void> LoginCubit::visit(QUrl url) {
    auto self = keepAlive();
    co_await LegalPages::visit(m_urlLauncher, std::move(url));
}

} // namespace dormelo
