#include "repositories/client_repository.h"

#include "core/fire_and_forget.h"

#include <QDate>
#include <QDebug>
#include <QTime>
#include <utility>

namespace dormelo {
namespace {

using nlohmann::ordered_json;

// The token record's token, or nothing when the record cannot be read.
std::optional<QString> readTokenRecord(const QString& text) {
    const ordered_json record = ordered_json::parse(text.toStdString(), nullptr, false);
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto token = record.find("token");
    const auto storedAt = record.find("storedAt");
    if (token == record.end() || !token->is_string() || storedAt == record.end() || !storedAt->is_string()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(QString::fromStdString(storedAt->get<std::string>()),
                                         QString::fromLatin1(ClientRepository::storedAtFormat));
    if (!date.isValid()) {
        return std::nullopt;
    }
    return QString::fromStdString(token->get<std::string>());
}

} // namespace

ClientRepository::ClientRepository(Api& api, LocalStorage& storage)
    : ClientRepository(api, storage, [] { return QDateTime::currentDateTime(); }) {}

ClientRepository::ClientRepository(Api& api, LocalStorage& storage, Clock clock)
    : m_api(api)
    , m_storage(storage)
    , m_clock(std::move(clock)) {}

double ClientRepository::nowSeconds() const {
    return static_cast<double>(m_clock().toMSecsSinceEpoch()) / 1000.0;
}

QString ClientRepository::consentTime() const {
    return m_clock().toUTC().toString(QString::fromLatin1(_backendDateFormat)) + u'Z';
}

QCoro::Task<void> ClientRepository::_save(Client client) {
    co_await m_storage.set(QString::fromLatin1(clientKey), QString::fromStdString(client.toJson().dump()));
}

QCoro::Task<void> ClientRepository::_saveToken(QString token) {
    ordered_json record = ordered_json::object();
    record["token"] = token.toStdString();
    record["storedAt"] = m_clock().date().toString(QString::fromLatin1(storedAtFormat)).toStdString();
    co_await m_storage.set(QString::fromLatin1(tokenKey), QString::fromStdString(record.dump()));
}

QCoro::Task<std::optional<Client>> ClientRepository::get(bool forceUpdate) {
    const std::optional<QString> cached = co_await m_storage.get(QString::fromLatin1(clientKey));
    if (forceUpdate || !cached) {
        if (!m_api.signedInId()) {
            co_return std::nullopt;
        }
        co_await authorize();
        const ordered_json data = co_await m_api.getClient();
        Client client = Client::fromJson(data);
        co_await _save(client);
        co_return client;
    }
    const ordered_json json = ordered_json::parse(cached->toStdString(), nullptr, false);
    if (json.is_discarded()) {
        throw FormatException("the cached account record is not JSON");
    }
    co_return Client::fromJson(json);
}

QCoro::Task<bool> ClientRepository::restore() {
    const std::optional<QString> stored = co_await m_storage.get(QString::fromLatin1(tokenKey));
    if (!stored) {
        co_return false;
    }
    // A record dated ahead of the clock (the clock was moved back) is refreshed like any other;
    // one that cannot be read counts as absent.
    const std::optional<QString> token = readTokenRecord(*stored);
    if (!token) {
        co_return false;
    }
    // A token that the server no longer takes (401) passes on as ApiTokenExpiredException: the
    // sign-in ran out before this start, and the login page says so.
    const std::optional<ordered_json> data = co_await m_api.authRefresh(*token);
    if (!data) {
        co_return false;
    }
    fireAndForget(_save(Client::fromJson(*data)));
    // The renewed token is kept, so that a physician who starts the tool now and then stays signed
    // in instead of running into the lifetime of the last sign-in with password.
    const QString renewed = m_api.token();
    if (Api::isTokenValid(renewed, nowSeconds())) {
        co_await _saveToken(renewed);
    }
    co_return true;
}

QCoro::Task<bool> ClientRepository::login(QString email, QString password) {
    co_await m_storage.remove(QString::fromLatin1(clientKey));
    QString token;
    try {
        token = co_await m_api.login(std::move(email), std::move(password));
    } catch (const ApiLoginFailedException&) {
        throw ClientLoginFailedException();
    }
    co_await _saveToken(std::move(token));
    co_return true;
}

QCoro::Task<void> ClientRepository::registerClient(QString email, QString password, QString passwordRepeat,
                                                   QString jobTitle, QString displayName, QString address) {
    const QString termsAgreedAt = consentTime();
    const QString processingAgreedAt = consentTime();
    ordered_json fields = ordered_json::object();
    fields["email"] = email.toStdString();
    fields["name"] = displayName.toStdString();
    fields["password"] = password.toStdString();
    fields["passwordConfirm"] = passwordRepeat.toStdString();
    fields["address"] = address.toStdString();
    fields["jobTitle"] = jobTitle.toStdString();
    fields["tos_agreed_at"] = termsAgreedAt.toStdString();
    fields["processing_contract_agreed_at"] = processingAgreedAt.toStdString();
    try {
        co_await m_api.registerUser(std::move(fields));
    } catch (const ApiLoginFailedException&) {
        throw ClientUsernameAlreadyTakenException();
    }
    // The account exists from here on, whatever becomes of the mail: a failed request for it takes
    // nothing back (a retry would find the address in use). Signed in, the physician can ask for the
    // mail again from the notice about the unconfirmed address.
    try {
        co_await m_api.requestVerificationEmail(email);
    } catch (const Exception&) {
        qWarning("the verification mail could not be requested after the registration");
    }
}

QCoro::Task<void> ClientRepository::update(QString publicKey, SignIn signIn) {
    ordered_json fields = ordered_json::object();
    fields["publicKey"] = publicKey.toStdString();
    ordered_json data;
    try {
        if (signIn == SignIn::check) {
            co_await authorize();
        }
        data = co_await m_api.updateUser(std::move(fields));
    } catch (const ApiConnectionRefusedException&) {
        throw ClientUpdateException();
    }
    fireAndForget(_save(Client::fromJson(data)));
}

QCoro::Task<void> ClientRepository::authorize() {
    if (!m_api.signedInId()) {
        throw StateError("a request as the signed-in account without one");
    }
    const QString token = m_api.token();
    const double now = nowSeconds();
    if (!Api::isTokenValid(token, now)) {
        throw ApiTokenExpiredException();
    }
    const double margin = std::chrono::duration<double>(tokenRenewalMargin).count();
    if (Api::isTokenValid(token, now + margin)) {
        co_return;
    }
    const QString renewed = co_await m_api.refreshToken();
    co_await _saveToken(renewed);
}

QCoro::Task<void> ClientRepository::logout() {
    co_await m_storage.remove(QString::fromLatin1(tokenKey));
    co_await m_storage.remove(QString::fromLatin1(clientKey));
    m_api.logout();
}

QCoro::Task<void> ClientRepository::requestPasswordReset() {
    const std::optional<Client> client = co_await get();
    if (!client) {
        throw ClientNotLoggedInException();
    }
    co_await authorize();
    co_await m_api.requestPasswordReset(client->email);
}

QCoro::Task<void> ClientRepository::requestVerificationEmail() {
    const std::optional<Client> client = co_await get();
    if (client) {
        co_await authorize();
        co_await m_api.requestVerificationEmail(client->email);
    }
}

} // namespace dormelo
