// The tool's account: sign-in with password and its resumption at start-up, registration, the
// cached account record ("client"), the public key upload, the e-mails, and signing out.
#pragma once

#include "data_providers/api.h"
#include "data_providers/local_storage.h"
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
    QCoro::Task<bool> restore();
    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<void> registerClient(QString email, QString password, QString passwordRepeat,
                                     QString jobTitle, QString displayName, QString address);
    // Uploads the public key; a token that runs out within tokenRenewalMargin is renewed first, one
    // that has run out raises ApiTokenExpiredException without a request.
    QCoro::Task<void> update(QString publicKey);
    // Before work that a signed-in request must follow: renews a token that runs out within
    // tokenRenewalMargin; raises ApiTokenExpiredException, without a request, for one that has run
    // out. A renewal that fails otherwise passes its failure on.
    QCoro::Task<void> checkSignIn();
    QCoro::Task<void> logout();
    QCoro::Task<void> requestPasswordReset();
    QCoro::Task<void> requestVerificationEmail();

    static constexpr const char* clientKey = "client";
    static constexpr const char* tokenKey = "api_token";
    // The date of the token record: US-English numeric date, month/day/year without leading zeros.
    static constexpr const char* storedAtFormat = "M/d/yyyy";
    static constexpr const char* _backendDateFormat = "yyyy-MM-dd HH:mm:ss";
    static constexpr std::chrono::hours tokenRenewalMargin{24};

private:
    QCoro::Task<void> _save(Client client);
    QCoro::Task<void> _saveToken(QString token);
    QCoro::Task<void> _renewRunningOutToken();
    [[nodiscard]] QString consentTime() const;
    [[nodiscard]] double nowSeconds() const;

    Api& m_api;
    LocalStorage& m_storage;
    Clock m_clock;
};

} // namespace dormelo
