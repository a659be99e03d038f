// The tool's account: sign-in with password and its resumption at start-up, registration, the
// cached account record ("client"), the public key upload, the e-mails, and signing out.
#pragma once

#include "data_providers/api.h"
#include "data_providers/local_storage.h"
#include "data_providers/storage_keys.h"
#include "repositories/client.h"
#include "repositories/client_errors.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace dormelo {

class ClientRepository {
public:
    // The present local time; tests put the clock where they need it.
    using Clock = std::function<QDateTime()>;

    ClientRepository(Api& api, LocalStorage& storage);
    ClientRepository(Api& api, LocalStorage& storage, Clock clock);

    // The cached record, or the server's one when forceUpdate is set or nothing is cached;
    // nothing when nothing is cached and no account is signed in.
    QCoro::Task<std::optional<Client>> get(bool forceUpdate = false);
    // Resumes the sign-in stored by the last login; false when there is none to resume.
    // ApiTokenExpiredException when the server no longer takes it: it ran out before this start.
    QCoro::Task<bool> restore();
    QCoro::Task<bool> login(QString email, QString password);
    // Creates the account and asks for its verification mail. The account counts as created when
    // the server made it, also when the mail request fails.
    QCoro::Task<void> registerClient(QString email, QString password, QString passwordRepeat,
                                     QString jobTitle, QString displayName, QString address);
    // Whether a request still has to make sure of the sign-in, or its operation did so already.
    enum class SignIn { check, checkedForThisOperation };
    // Uploads the public key.
    QCoro::Task<void> update(QString publicKey, SignIn signIn = SignIn::check);
    QCoro::Task<void> logout();
    QCoro::Task<void> requestPasswordReset();
    QCoro::Task<void> requestVerificationEmail();

    // The step before every request made as the signed-in account (account record, key upload, the
    // mails, the advertisement): a sign-in that has run out raises ApiTokenExpiredException without
    // a request; one that runs out within tokenRenewalMargin is renewed and the new token stored.
    // Without a signed-in account it is a StateError. Callers may also use it on its own, to make
    // sure the sign-in holds before work that ends in such a request.
    QCoro::Task<void> authorize();

    static constexpr const char* clientKey = storage_keys::client;
    static constexpr const char* tokenKey = storage_keys::apiToken;
    // The date of the token record: US-English numeric date, month/day/year without leading zeros.
    static constexpr const char* storedAtFormat = "M/d/yyyy";
    static constexpr const char* _backendDateFormat = "yyyy-MM-dd HH:mm:ss";
    static constexpr std::chrono::hours tokenRenewalMargin{24};

private:
    QCoro::Task<void> _save(Client client);
    QCoro::Task<void> _saveToken(QString token);
    [[nodiscard]] QString consentTime() const;
    [[nodiscard]] double nowSeconds() const;

    Api& m_api;
    LocalStorage& m_storage;
    Clock m_clock;
};

} // namespace dormelo
