/*
 * Offers the screen choice of MainAppCubit to QML as a name and passes QML's requests on to it.
 * The cubit exists from setUp on; before that the screen reads "initial" and requests do nothing.
 * Requests are started without waiting, and their outcome arrives as a stateChanged signal.
 */
#include "pages/main_window/state/main_app_view_model.h"

#include "core/fire_and_forget.h"

namespace dormelo {

void MainAppViewModel::setUp(RepositoryRegistry& registry) {
    // Keeps the cubit on a repeated call, since the login page may already hold it.
    if (m_cubit) {
        return;
    }
    bindCubit(std::make_shared<MainAppCubit>(registry.clientRepository()));
    // Comes after binding, because load() does nothing without a cubit.
    load();
}

void MainAppViewModel::bindCubit(std::shared_ptr<MainAppCubit> cubit) {
    m_cubit.bind(std::move(cubit), [this] { emit stateChanged(); });
    emit stateChanged();
}

QString MainAppViewModel::screen() const {
    if (!m_cubit) {
        return QStringLiteral("initial");
    }
    // One overload per state and no general one, so a new state without a name here does not
    // compile.
    struct Name {
        QString operator()(const MainAppInitial&) const { return QStringLiteral("initial"); }
        QString operator()(const MainAppLogin&) const { return QStringLiteral("login"); }
        QString operator()(const MainAppWaitForValidation&) const {
            return QStringLiteral("waitForValidation");
        }
        QString operator()(const MainAppWorkflow&) const { return QStringLiteral("workflow"); }
    };
    return std::visit(Name{}, m_cubit->state());
}

void MainAppViewModel::load() {
    if (m_cubit) {
        fireAndForget(m_cubit->load());
    }
}

void MainAppViewModel::verifyLogin() {
    // Ignored before setUp, when there is no cubit to ask.
    if (m_cubit) {
        fireAndForget(m_cubit->verifyLogin());
    }
}

void MainAppViewModel::requestEmailVerification() {
    if (m_cubit) {
        fireAndForget(m_cubit->requestEmailVerification());
    }
}

} // namespace dormelo
