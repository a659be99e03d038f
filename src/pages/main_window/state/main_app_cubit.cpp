/*
 * Maps the account held by the client repository to the window's screen, and counts workflow
 * sessions so that a change of account starts a new one.
 */
#include "pages/main_window/state/main_app_cubit.h"

namespace dormelo {

MainAppCubit::MainAppCubit(std::shared_ptr<ClientRepository> clientRepository)
    : Cubit(MainAppInitial{})
    , m_clientRepository(std::move(clientRepository)) {}

QCoro::Task<void> MainAppCubit::load() {
    ++m_workflowSession;
    // With no account remembered, the next sign-in in verifyLogin does not raise the number again:
    // 0 becomes 1 here and stays 1 for the first account, then becomes 2 if a different one
    // follows.
    m_sessionAccount.clear();
    publish(MainAppLogin{});
    co_return;
}

QCoro::Task<void> MainAppCubit::verifyLogin() {
    auto self = keepAlive();
    std::optional<Client> client;
    bool expired = false;
    try {
        client = co_await m_clientRepository->get(true);
    } catch (const ApiTokenExpiredException&) {
        // C++ forbids co_await inside a catch handler, so the flag carries the expiry out to where
        // loginExpired can be awaited.
        expired = true;
    }
    if (expired) {
        co_await loginExpired();
        co_return;
    }
    if (client && client->id != m_sessionAccount) {
        // Another physician's containers are not shown to this one.
        if (!m_sessionAccount.isEmpty()) {
            ++m_workflowSession;
        }
        m_sessionAccount = client->id;
    }
    if (!client) {
        publish(MainAppLogin{});
    } else if (!client->verified) {
        publish(MainAppWaitForValidation{});
    } else {
        publish(MainAppWorkflow{});
    }
}

QCoro::Task<void> MainAppCubit::requestEmailVerification() {
    auto self = keepAlive();
    bool expired = false;
    try {
        co_await m_clientRepository->requestVerificationEmail();
    } catch (const ApiTokenExpiredException&) {
        expired = true;
    }
    if (expired) {
        co_await loginExpired();
    }
}

QCoro::Task<void> MainAppCubit::loginExpired() {
    auto self = keepAlive();
    // The stored token is of no use any more; the next start must not try it again.
    co_await m_clientRepository->logout();
    // Session number and account stay untouched, unlike in load, so verifyLogin can recognise the
    // same account returning.
    publish(MainAppLogin{.loginExpired = true});
}

} // namespace dormelo
