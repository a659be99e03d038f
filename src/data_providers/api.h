// The client of the backend server (a PocketBase REST API). Holds the in-memory sign-in state
// (token and account record) that every caller shares, builds each request, reads each answer and
// turns failures into the Api* exceptions.
#pragma once

#include "data_providers/api_answer.h"
#include "data_providers/api_exceptions.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace dormelo {

class Api {
public:
    // The process-wide instance, pointed at the backend of the build.
    static Api& instance();

    explicit Api(QString baseUrl);
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    void setBaseUrl(const QString& baseUrl);
    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }

    // A request that makes no progress for this long ends as one that got no answer.
    void setTransferTimeout(std::chrono::milliseconds timeout);
    // Certificates trusted in addition to the system's, for a server with a private certificate.
    void addTrustedCertificates(const QList<QSslCertificate>& certificates);

    QCoro::Task<QString> login(QString email, QString password);
    QCoro::Task<std::optional<nlohmann::ordered_json>> authRefresh(QString token);
    // Renews the present token while the server still takes it and returns the new one. On
    // success token and record come from the answer; on any failure both stay as they were.
    QCoro::Task<QString> refreshToken();
    QCoro::Task<nlohmann::ordered_json> getClient();
    QCoro::Task<void> registerUser(nlohmann::ordered_json fields);
    QCoro::Task<void> requestVerificationEmail(QString email);
    QCoro::Task<void> requestPasswordReset(QString email);
    QCoro::Task<nlohmann::ordered_json> updateUser(nlohmann::ordered_json fields);
    QCoro::Task<QUrl> getAdUrl();
    void logout();

    [[nodiscard]] QString token() const { return m_token; }
    [[nodiscard]] std::optional<nlohmann::ordered_json> record() const { return m_record; }
    // The id of the signed-in record, when there is one.
    [[nodiscard]] std::optional<QString> signedInId() const;

    // Whether the server would still accept the token: a JWT whose "exp" lies after nowSeconds.
    [[nodiscard]] static bool isTokenValid(const QString& token, double nowSeconds);
    [[nodiscard]] static bool isTokenValid(const QString& token);

    // The address of path below the base address, with or without a "/" at the end of the base.
    [[nodiscard]] QUrl resolve(const QString& path) const;

    static constexpr qint64 maxAnswerBytes = 8 * 1024 * 1024;

private:
    QCoro::Task<std::optional<nlohmann::ordered_json>> send(QByteArray verb, QString path,
                                                            std::optional<nlohmann::ordered_json> body);
    // send, with a refusal raised as the Api* exception of its status where it has one.
    QCoro::Task<std::optional<nlohmann::ordered_json>> sendMapped(QByteArray verb, QString path,
                                                                  std::optional<nlohmann::ordered_json> body);
    // The refresh request with the present token; refusals mapped, an answer of the wrong shape is
    // ApiConnectionServerNotReachableException.
    QCoro::Task<api_answer::SignIn> sendRefresh();
    // Raises the Api* exception of a status code that has one; returns for any other.
    static void _handleError(const BackendException& failure);
    void takeSignIn(const std::optional<nlohmann::ordered_json>& answer);
    [[nodiscard]] QString requireSignedInId() const;

    QString m_baseUrl;
    std::chrono::milliseconds m_transferTimeout{std::chrono::seconds(30)};
    QList<QSslCertificate> m_extraCertificates;
    QString m_token;
    std::optional<nlohmann::ordered_json> m_record;
};

} // namespace dormelo
