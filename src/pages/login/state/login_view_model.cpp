/*
 * Builds the login cubit from the registry's services and the app-wide state holder, then starts
 * its load. Text edits are routed by the state at hand, so they reach only the form that is shown.
 */
#include "pages/login/state/login_view_model.h"

#include "core/errors.h"

namespace dormelo {

void LoginViewModel::setUp(RepositoryRegistry& registry) {
    if (m_mainApp == nullptr || !m_mainApp->cubit()) {
        throw StateError("the login page was built without the app-wide state holder");
    }
    m_cubit.bind(std::make_shared<LoginCubit>(registry.clientRepository(), m_mainApp->cubit(),
                                              registry.urlLauncher()));
    load();
}

// Every state but the login form falls through to setRegister, which drops the text unless the
// registration form is shown.
void LoginViewModel::setField(LoginAttribute login, RegisterAttribute registration, const QString& text) {
    if (m_cubit.as<LoginShowLogin>()) {
        m_cubit.call(&LoginCubit::setLoginAttributes, login, text);
    } else {
        setRegister(registration, text);
    }
}

void LoginViewModel::setRegister(RegisterAttribute attribute, const std::variant<QString, bool>& value) {
    if (m_cubit.as<LoginShowRegister>()) {
        m_cubit.call(&LoginCubit::setRegisterAttributes, attribute, value);
    }
}

} // namespace dormelo
