/*
 * Public request coroutines choose a path and a body, and one function, send, puts them on the
 * wire and reads the answer as JSON. sendMapped wraps it to translate refusals, while callers that
 * treat refusals differently use send directly. A sign-in must come first for the account calls:
 * login, authRefresh or refreshToken store the token and record, send attaches the token, and
 * getClient, updateUser and getAdUrl take the account id from the record. Coroutines suspend while
 * the network works, so token and record can have changed by the time one resumes.
 */
#include "data_providers/api.h"

#include "core/build_settings_qt.h"
#include "data_providers/api_answer.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <memory>
#include <utility>

namespace dormelo {

using namespace api_answer;

namespace {

using nlohmann::ordered_json;

const QString usersCollection = QStringLiteral("users");
const QString sponsorsCollection = QStringLiteral("sponsors");

// A "/" is encoded too, so an id such as "a/b" becomes "a%2Fb" and stays one path segment.
QString encoded(const QString& component) {
    return QString::fromLatin1(QUrl::toPercentEncoding(component));
}

// The suffix goes in as it stands, because it holds slashes; callers encode its variable parts
// themselves.
QString collectionPath(const QString& collection, const QString& suffix) {
    return QStringLiteral("/api/collections/") + encoded(collection) + suffix;
}

QString recordPath(const QString& collection, const QString& id) {
    return collectionPath(collection, QStringLiteral("/records/") + encoded(id));
}

// "exp" as the server wrote it: an integer, or anything whose text is one; 0 otherwise.
double expiryOf(const ordered_json& exp) {
    // is_number_integer is also true for unsigned values, so the sign is asked separately: a
    // number above the signed 64-bit range would turn negative if read as std::int64_t.
    if (exp.is_number_integer()) {
        return exp.is_number_unsigned() ? static_cast<double>(exp.get<std::uint64_t>())
                                        : static_cast<double>(exp.get<std::int64_t>());
    }
    // The text "1700000000" counts as that number, while null dumps as "null" and 1.5 as "1.5";
    // neither parses as an integer, so both give 0, which reads as long expired.
    const QString text =
        exp.is_string() ? QString::fromStdString(exp.get<std::string>()) : QString::fromStdString(exp.dump());
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<double>(number) : 0.0;
}

// A refusal such as 404 is not counted here: Qt reports it as ContentNotFoundError (203), and its
// body is still worth reading.
bool gotNoAnswer(const QNetworkReply& reply, const QVariant& status) {
    const QNetworkReply::NetworkError error = reply.error();
    // Connection, time-out, TLS and proxy failures (codes below 200) and garbled answers leave
    // nothing to read, even when a status line arrived before the failure.
    return !status.isValid() ||
           (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError;
}

} // namespace

Api& Api::instance() {
    static Api api(build::text(build::backendBaseUrl));
    return api;
}

Api::Api(QString baseUrl)
    : m_baseUrl(std::move(baseUrl)) {
    // This setting belongs to the whole application, not to this object: other network managers
    // that have no proxy of their own follow it too.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void Api::setBaseUrl(const QString& baseUrl) {
    m_baseUrl = baseUrl;
}

void Api::setTransferTimeout(std::chrono::milliseconds timeout) {
    // Applies to requests sent from now on; zero switches Qt's time-out off.
    m_transferTimeout = timeout;
}

void Api::addTrustedCertificates(const QList<QSslCertificate>& certificates) {
    m_extraCertificates.append(certificates);
}

// Gives nothing when signed out, when the record is no object, or when "id" is missing or not a
// string. The empty object that authRefresh stores while it waits therefore counts as not signed
// in.
std::optional<QString> Api::signedInId() const {
    if (!m_record || !m_record->is_object()) {
        return std::nullopt;
    }
    const auto id = m_record->find("id");
    if (id == m_record->end() || !id->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(id->get<std::string>());
}

QString Api::requireSignedInId() const {
    const std::optional<QString> id = signedInId();
    if (!id) {
        throw StateError("no signed-in account record");
    }
    return *id;
}

bool Api::isTokenValid(const QString& token, double nowSeconds) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) {
        return false;
    }
    // JWTs leave off the base64 padding. It is put back up to a multiple of four: 10 characters
    // gain two "=", 12 gain none.
    QByteArray middle = parts[1].toLatin1();
    while (middle.size() % 4 != 0) {
        middle.append('=');
    }
    // Without the abort option Qt would skip illegal characters and decode the rest, so a damaged
    // token could still yield a payload.
    const auto decoded = QByteArray::fromBase64Encoding(middle, QByteArray::Base64UrlEncoding |
                                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return false;
    }
    // The last argument turns parse exceptions off; bad JSON gives a discarded value, which the
    // object test below rejects.
    const ordered_json payload =
        ordered_json::parse(decoded.decoded.begin(), decoded.decoded.end(), nullptr, false);
    if (!payload.is_object()) {
        return false;
    }
    const auto exp = payload.find("exp");
    // A missing "exp" is passed on as null and becomes 0. The comparison is strict: with exp 1000
    // a token is valid at 999.5 and no longer at 1000.
    return expiryOf(exp == payload.end() ? ordered_json() : *exp) > nowSeconds;
}

bool Api::isTokenValid(const QString& token) {
    return isTokenValid(token, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

// Joins text instead of using QUrl's relative resolution, where a path starting with "/" would
// replace the base's own path. A base ending in "/app" and the path "/api/x" give "/app/api/x".
QUrl Api::resolve(const QString& path) const {
    QString text = m_baseUrl;
    if (!text.endsWith(u'/')) {
        text += u'/';
    }
    text += path.startsWith(u'/') ? path.mid(1) : path;
    return QUrl(text);
}

// Status 0 is what send uses when no answer arrived. The mapping does not know which request
// failed, so a 400 to registerUser also becomes ApiLoginFailedException. After a return, the
// caller decides whether to rethrow or ignore the failure.
void Api::_handleError(const BackendException& failure) {
    switch (failure.statusCode()) {
    case 0:
        throw ApiConnectionRefusedException();
    case 401:
        throw ApiTokenExpiredException();
    case 400:
    case 502:
        throw ApiLoginFailedException();
    default:
        return;
    }
}

// Reading comes before storing: if readSignIn throws, the present token and record stay untouched.
void Api::takeSignIn(const std::optional<ordered_json>& answer) {
    SignIn signIn = readSignIn(answer);
    m_token = std::move(signIn.token);
    m_record = std::move(signIn.record);
}

QCoro::Task<std::optional<ordered_json>> Api::send(QByteArray verb, QString path,
                                                   std::optional<ordered_json> body) {
    const QUrl url = resolve(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept-Language", "en-US");
    // An expired or empty token is left out and the request goes unauthenticated. The header
    // carries the bare token, without a scheme word before it.
    if (isTokenValid(m_token)) {
        request.setRawHeader("Authorization", m_token.toUtf8());
    }
    request.setTransferTimeout(static_cast<int>(m_transferTimeout.count()));
    if (!m_extraCertificates.isEmpty()) {
        // Starts from the default configuration and adds to it, so the system's certificates
        // remain accepted.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCertificates);
        request.setSslConfiguration(tls);
    }
    QByteArray payload;
    // No body, JSON null and an empty object all send an empty payload.
    if (body && !body->empty()) {
        payload = QByteArray::fromStdString(body->dump());
    }

    // A manager of its own gives the request a connection of its own, closed when both go.
    QNetworkAccessManager manager;
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it before the unique_ptr does so again.
    const std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, payload));
    bool tooLarge = false;
    // The total comes from the announced length (-1 if unknown), so an oversized answer can be
    // stopped before it is read. Exactly 8388608 bytes still pass. abort() finishes the reply,
    // which resumes the wait below.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [raw = reply.get(), &tooLarge](qint64 received, qint64 total) {
                         if (received > maxAnswerBytes || total > maxAnswerBytes) {
                             tooLarge = true;
                             raw->abort();
                         }
                     });
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Must precede gotNoAnswer, which would also match the aborted reply and report it as a mere
    // cancellation.
    if (tooLarge) {
        throw BackendException(0, url, {}, QStringLiteral("answer larger than the limit"));
    }
    if (gotNoAnswer(*reply, status)) {
        throw BackendException(0, url, {}, reply->errorString());
    }
    co_return readAnswer(status.toInt(), reply->readAll(), url);
}

QCoro::Task<std::optional<ordered_json>> Api::sendMapped(QByteArray verb, QString path,
                                                         std::optional<ordered_json> body) {
    std::optional<ordered_json> answer;
    try {
        answer = co_await send(std::move(verb), std::move(path), std::move(body));
    } catch (const BackendException& failure) {
        // Throws for a mapped status; for others, such as 404, it returns and the original
        // BackendException goes on with its body.
        _handleError(failure);
        throw;
    }
    co_return answer;
}

// Stores nothing itself, so that its callers can check the answer before replacing token and
// record.
QCoro::Task<SignIn> Api::sendRefresh() {
    std::optional<ordered_json> answer = co_await sendMapped(
        "POST", collectionPath(usersCollection, QStringLiteral("/auth-refresh")), std::nullopt);
    try {
        co_return readSignIn(answer);
    } catch (const TypeError&) {
        throw ApiConnectionServerNotReachableException();
    }
}

// A failed login leaves an earlier sign-in in place, since storing is the last step that can fail.
QCoro::Task<QString> Api::login(QString email, QString password) {
    ordered_json body = ordered_json::object();
    body["identity"] = email.toStdString();
    body["password"] = password.toStdString();
    std::optional<ordered_json> answer = co_await sendMapped(
        "POST", collectionPath(usersCollection, QStringLiteral("/auth-with-password")), std::move(body));
    try {
        takeSignIn(answer);
    } catch (const TypeError&) {
        // A maintenance page or a proxy's answer, not a sign-in.
        throw ApiConnectionServerNotReachableException();
    }
    // A copy before co_return (see core/run_in_background.h).
    const QString token = m_token;
    co_return token;
}

QCoro::Task<std::optional<ordered_json>> Api::authRefresh(QString token) {
    // The token has to be in place before the request, because send reads it from the member.
    // There is no way back: after a failure the given token and the empty record remain, unlike in
    // refreshToken.
    m_token = std::move(token);
    m_record = ordered_json::object();
    SignIn signIn = co_await sendRefresh();
    std::optional<ordered_json> data;
    try {
        // Worked out before anything is stored, so a record without a text "id" is rejected while
        // the answer's token is still unused. An answer without a record returns no data.
        if (signIn.record) {
            data = accountData(*signIn.record, textMember(*signIn.record, "id"));
        }
    } catch (const TypeError&) {
        throw ApiConnectionServerNotReachableException();
    }
    m_token = std::move(signIn.token);
    m_record = std::move(signIn.record);
    co_return data;
}

QCoro::Task<QString> Api::refreshToken() {
    if (!isTokenValid(m_token)) {
        // Without a valid token the server can only refuse the refresh.
        throw ApiTokenExpiredException();
    }
    SignIn signIn = co_await sendRefresh();
    if (!isTokenValid(signIn.token) || !signIn.record) {
        // Keeps the sign-in that still works rather than one without a token or record.
        throw ApiConnectionServerNotReachableException();
    }
    // Nothing suspends between these two assignments, so no other coroutine on this thread sees
    // the new token beside the old record.
    m_token = std::move(signIn.token);
    m_record = std::move(signIn.record);
    const QString token = m_token;
    co_return token;
}

QCoro::Task<ordered_json> Api::getClient() {
    // Taken before the wait, so the result carries the id that was asked for even if the sign-in
    // changes meanwhile. The stored record is not updated.
    const QString id = requireSignedInId();
    std::optional<ordered_json> answer =
        co_await sendMapped("GET", recordPath(usersCollection, id), std::nullopt);
    co_return accountData(objectOf(answer), id);
}

// Stores no token or record; the new account still needs a login.
QCoro::Task<void> Api::registerUser(ordered_json fields) {
    // Any refusal means that no account was made.
    const std::optional<ordered_json> answer = co_await sendMapped(
        "POST", collectionPath(usersCollection, QStringLiteral("/records")), std::move(fields));
    static_cast<void>(answer);
}

QCoro::Task<void> Api::requestVerificationEmail(QString email) {
    ordered_json body = ordered_json::object();
    body["email"] = email.toStdString();
    // Uses send, not sendMapped, because a status without an exception of its own, such as 429,
    // ends here as a normal return. requestPasswordReset does the same.
    try {
        co_await send("POST", collectionPath(usersCollection, QStringLiteral("/request-verification")),
                      std::move(body));
    } catch (const BackendException& failure) {
        _handleError(failure);
    }
}

QCoro::Task<void> Api::requestPasswordReset(QString email) {
    ordered_json body = ordered_json::object();
    body["email"] = email.toStdString();
    try {
        co_await send("POST", collectionPath(usersCollection, QStringLiteral("/request-password-reset")),
                      std::move(body));
    } catch (const BackendException& failure) {
        _handleError(failure);
    }
}

QCoro::Task<ordered_json> Api::updateUser(ordered_json fields) {
    if (!isTokenValid(m_token)) {
        // A refresh would go without a token and be refused: the sign-in has run out.
        throw ApiTokenExpiredException();
    }
    const QString id = requireSignedInId();
    std::optional<ordered_json> answer =
        co_await sendMapped("PATCH", recordPath(usersCollection, id), std::move(fields));
    const ordered_json record = objectOf(answer);
    // Dereferences m_record, so it may be called only after the tests that begin the condition
    // below. A member missing on both sides counts as equal.
    const auto sameMember = [&](const char* key) {
        return record.value(key, ordered_json()) == m_record->value(key, ordered_json());
    };
    // The sign-in may have changed during the wait, so the answer replaces the record only if it
    // describes the same one. An empty answer has no "id" and cannot overwrite a record that has
    // one.
    if (m_record && m_record->is_object() && sameMember("id") && sameMember("collectionId") &&
        sameMember("collectionName")) {
        m_record = record;
    }
    co_return accountData(record, id);
}

// Follows two requests: the user's "sponsored_by" names the sponsor record, and that record names
// the image file. One handler maps refusals of both.
QCoro::Task<QUrl> Api::getAdUrl() {
    const QString id = requireSignedInId();
    try {
        const ordered_json user =
            objectOf(co_await send("GET", recordPath(usersCollection, id), std::nullopt));
        const QString sponsorId = optionalTextMember(user, "sponsored_by");
        if (sponsorId.isEmpty()) {
            throw ApiAdNotFound();
        }
        const ordered_json sponsor =
            objectOf(co_await send("GET", recordPath(sponsorsCollection, sponsorId), std::nullopt));
        const auto image = sponsor.find("ad_img");
        if (image == sponsor.end() || image->is_null()) {
            throw ApiAdNotFound();
        }
        const QString fileName = textMember(sponsor, "ad_img");
        const QString recordId = textMember(sponsor, "id");
        // Callers meet two outcomes: a missing or null "ad_img" throws ApiAdNotFound, while an
        // empty name or id returns an empty QUrl.
        if (fileName.isEmpty() || recordId.isEmpty()) {
            co_return QUrl();
        }
        // Segments are encoded one by one so the slashes between them survive: "c1", "r1" and "a
        // b.png" give "/api/files/c1/r1/a%20b.png".
        co_return resolve(QStringLiteral("/api/files/") + encoded(textMember(sponsor, "collectionId")) +
                          u'/' + encoded(recordId) + u'/' + encoded(fileName));
    } catch (const BackendException& failure) {
        _handleError(failure);
        throw;
    }
}

// Purely local, with no request sent. Afterwards requests go without a token, and calls that need
// the account id throw StateError or, in updateUser, ApiTokenExpiredException.
void Api::logout() {
    m_token.clear();
    m_record.reset();
}

} // namespace dormelo
