// The Api against the local stand-in backend, over real HTTP on loopback.
#include "data_providers/api.h"
#include "support/local_backend.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace dormelo {
namespace {

using nlohmann::ordered_json;
using test::LocalBackend;

// QCoro::waitFor never returns when the task fails; this one hands the failure back.
template <typename T>
T run(QCoro::Task<T> task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> inner, std::exception_ptr& caught) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                caught = std::current_exception();
            }
        }(std::move(task), failure));
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> inner, std::optional<T>& value,
                          std::exception_ptr& caught) -> QCoro::Task<void> {
            try {
                value.emplace(co_await std::move(inner));
            } catch (...) {
                caught = std::current_exception();
            }
        }(std::move(task), result, failure));
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*result);
    }
}

const QString email = QStringLiteral("praxis@example.org");
const QString password = QStringLiteral("schlafgut123");

TEST(ApiBackend, SignsInReadsAndUpdatesTheAccount) {
    LocalBackend backend;
    const QString id = backend.createUser(email, password, true);
    Api api(backend.baseUrl());

    const QString token = run(api.login(email, password));
    EXPECT_TRUE(Api::isTokenValid(token));
    EXPECT_EQ(api.token(), token);
    EXPECT_EQ(api.signedInId(), id);

    const ordered_json data = run(api.getClient());
    for (const char* key : {"created", "updated", "collectionId", "collectionName", "expand"}) {
        EXPECT_FALSE(data.contains(key)) << key;
    }
    EXPECT_EQ(data["id"], id.toStdString());
    EXPECT_EQ(data["email"], email.toStdString());
    EXPECT_EQ(data["verified"], true);

    const ordered_json updated = run(api.updateUser({{"publicKey", "c2NobMO8c3NlbA=="}}));
    EXPECT_EQ(updated["publicKey"], "c2NobMO8c3NlbA==");
    EXPECT_EQ(updated["id"], id.toStdString());
    EXPECT_EQ((*api.record())["publicKey"], "c2NobMO8c3NlbA==");
    EXPECT_EQ(api.token(), token);

    const auto refreshed = run(api.authRefresh(token));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ((*refreshed)["publicKey"], "c2NobMO8c3NlbA==");
    EXPECT_TRUE(Api::isTokenValid(api.token()));

    EXPECT_TRUE(Api::isTokenValid(run(api.refreshToken())));
    EXPECT_EQ(api.signedInId(), id);
}

TEST(ApiBackend, WrongPasswordLeavesTheStateAsItWas) {
    LocalBackend backend;
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    EXPECT_THROW(run(api.login(email, QStringLiteral("falsch"))), ApiLoginFailedException);
    EXPECT_THROW(run(api.login(QStringLiteral("niemand@example.org"), password)), ApiLoginFailedException);
    EXPECT_TRUE(api.token().isEmpty());
    EXPECT_EQ(api.record(), std::nullopt);
}

TEST(ApiBackend, RegistersAndRequestsMails) {
    LocalBackend backend;
    Api api(backend.baseUrl());
    const ordered_json fields{{"email", email.toStdString()},
                              {"name", "Dr. Schlaf"},
                              {"password", password.toStdString()},
                              {"passwordConfirm", password.toStdString()},
                              {"address", "Hauptstr. 1, 10115 Berlin"},
                              {"jobTitle", "Arzt*in"},
                              {"tos_agreed_at", "2025-03-07 14:05:09Z"},
                              {"processing_contract_agreed_at", "2025-03-07 14:05:09Z"}};
    run(api.registerUser(fields));
    EXPECT_THROW(run(api.registerUser(fields)), ApiLoginFailedException);

    run(api.requestVerificationEmail(email));
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
    run(api.requestPasswordReset(email));
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("password-reset")).isEmpty());

    EXPECT_FALSE(run(api.login(email, password)).isEmpty());
    EXPECT_EQ((*api.record())["jobTitle"], "Arzt*in");
}

TEST(ApiBackend, ExpiredTokenIsNotSent) {
    LocalBackend backend(std::chrono::seconds(1));
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    const QString token = run(api.login(email, password));
    QThread::msleep(2100);
    ASSERT_FALSE(Api::isTokenValid(token));

    EXPECT_THROW(run(api.authRefresh(token)), ApiTokenExpiredException);
    EXPECT_EQ(api.token(), token);
    EXPECT_EQ(api.record(), ordered_json::object());

    // An update with a token that has run out reports the expiry; nothing reaches the account.
    run(api.login(email, password));
    QThread::msleep(2100);
    EXPECT_THROW(run(api.updateUser({{"publicKey", "k"}})), ApiTokenExpiredException);
    EXPECT_THROW(run(api.refreshToken()), ApiTokenExpiredException);
    run(api.login(email, password));
    EXPECT_EQ(run(api.getClient())["publicKey"], "");
}

TEST(ApiBackend, AdvertisementAddressLeadsToTheImage) {
    LocalBackend backend;
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    run(api.login(email, password));
    EXPECT_THROW(run(api.getAdUrl()), ApiAdNotFound);

    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("werbung.png"));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(imagePath));
    backend.sponsor(email, imagePath);

    const QUrl url = run(api.getAdUrl());
    EXPECT_TRUE(url.toString().startsWith(backend.baseUrl() + "/api/files/")) << url.toString().toStdString();
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(QImage::fromData(reply->readAll()).size(), QSize(4, 3));
}

TEST(ApiBackend, StoppedServerIsARefusedConnection) {
    LocalBackend backend;
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    run(api.login(email, password));
    backend.stop();
    EXPECT_THROW(run(api.getClient()), ApiConnectionRefusedException);
    EXPECT_THROW(run(api.requestPasswordReset(email)), ApiConnectionRefusedException);
}

} // namespace
} // namespace dormelo
