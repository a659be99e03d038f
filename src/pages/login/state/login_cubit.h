// State holder of the login page: resumes a stored sign-in, signs in, validates and sends the
// registration, and shows a connection error view with a retry. A successful sign-in is handed to
// MainAppCubit, which decides the next screen; the login page never leaves on its own.
#pragma once

#include "core/cubit.h"
#include "pages/login/state/login_state.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "platform/url_launcher.h"
#include "repositories/client_repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <variant>

namespace dormelo {

class LoginCubit : public Cubit<LoginCubit, LoginState> {
public:
    LoginCubit(std::shared_ptr<ClientRepository> clientRepository, std::shared_ptr<MainAppCubit> mainApp,
               std::shared_ptr<UrlLauncher> urlLauncher);

    QCoro::Task<void> load();
    QCoro::Task<void> login();
    // "register" is a reserved word in C++.
    QCoro::Task<void> registerClient();
    void switchView();
    void showLoginView();
    void showRegisterView();
    void setLoginAttributes(LoginAttribute attribute, const QString& text);
    void setRegisterAttributes(RegisterAttribute attribute, const std::variant<QString, bool>& value);
    QCoro::Task<void> visitTos();
    QCoro::Task<void> visitDataprocessing();

    // The validation bits of a registration form; 0 when every field is valid.
    [[nodiscard]] static int _checkRequiredRegisterFields(const LoginShowRegister& form);

    [[nodiscard]] static QUrl termsUrl();
    [[nodiscard]] static QUrl dataProcessingAgreementUrl();

private:
    QCoro::Task<void> visit(QUrl url);
    // What the empty login form says when it opens: that the sign-in ran out, or nothing.
    [[nodiscard]] LoginErrorType _openingNotice() const;

    std::shared_ptr<ClientRepository> m_clientRepository;
    std::shared_ptr<MainAppCubit> m_mainApp;
    std::shared_ptr<UrlLauncher> m_urlLauncher;
    // The form whose registration is on its way; the same form sent again meanwhile (a double
    // click) is not sent twice, or its refusal would cover the success of the first.
    std::optional<LoginShowRegister> m_registering;
};

} // namespace dormelo
