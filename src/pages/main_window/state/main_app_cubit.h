// Decides which screen fills the window: the login page, the notice about the unconfirmed e-mail
// address, or the decrypt workflow.
#pragma once

#include "core/cubit.h"
#include "repositories/client_repository.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <variant>

namespace dormelo {

struct MainAppInitial {
    bool operator==(const MainAppInitial&) const = default;
};
struct MainAppLogin {
    // The sign-in ran out while the tool was in use; the login page says so.
    bool loginExpired = false;
    bool operator==(const MainAppLogin&) const = default;
};
struct MainAppWaitForValidation {
    bool operator==(const MainAppWaitForValidation&) const = default;
};
struct MainAppWorkflow {
    bool operator==(const MainAppWorkflow&) const = default;
};

using MainAppState = std::variant<MainAppInitial, MainAppLogin, MainAppWaitForValidation, MainAppWorkflow>;

class MainAppCubit : public Cubit<MainAppCubit, MainAppState> {
public:
    explicit MainAppCubit(std::shared_ptr<ClientRepository> clientRepository);

    // Publishes MainAppLogin at once; called at creation and after signing out.
    QCoro::Task<void> load();
    // Fetches the account anew and publishes the screen it calls for; a sign-in that has run out
    // leads to loginExpired. Other failures go to the caller.
    QCoro::Task<void> verifyLogin();
    // Asks for the verification mail again; a sign-in that has run out leads to loginExpired.
    QCoro::Task<void> requestEmailVerification();
    // Forgets the sign-in that ran out and shows the login page with the notice.
    QCoro::Task<void> loginExpired();

    // The run of the workflow that the open containers belong to: the same across a sign-in that
    // ran out and was renewed by the same account; a new one after signing out, or when another
    // account signs in.
    [[nodiscard]] int workflowSession() const { return m_workflowSession; }

private:
    std::shared_ptr<ClientRepository> m_clientRepository;
    int m_workflowSession = 0;
    // The account of the session; empty until one signs in.
    QString m_sessionAccount;
};

} // namespace dormelo
