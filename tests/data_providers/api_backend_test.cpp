// The Api against the local stand-in backend, over real HTTP on loopback.
#include "data_providers/api.h"
#include "support/local_backend.h"
#include "support/run_task.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace dormelo {
namespace {

using nlohmann::ordered_json;
using test::LocalBackend;

using test::runTask;

const QString email = QStringLiteral("praxis@example.org");
const QString password = QStringLiteral("schlafgut123");

// One session from sign-in to renewal; every step builds on the token and record that the Api kept
// from the step before.
TEST(ApiBackend, SignsInReadsAndUpdatesTheAccount) {
    LocalBackend backend;
    const QString id = backend.createUser(email, password, true);
    Api api(backend.baseUrl());

    const QString token = runTask(api.login(email, password));
    EXPECT_TRUE(Api::isTokenValid(token));
    EXPECT_EQ(api.token(), token);
    EXPECT_EQ(api.signedInId(), id);

    const ordered_json data = runTask(api.getClient());
    // getClient strips these bookkeeping fields from the record but keeps id, which is checked
    // next.
    for (const char* key : {"created", "updated", "collectionId", "collectionName", "expand"}) {
        EXPECT_FALSE(data.contains(key)) << key;
    }
    EXPECT_EQ(data["id"], id.toStdString());
    EXPECT_EQ(data["email"], email.toStdString());
    EXPECT_EQ(data["verified"], true);

    // An update changes the record held by the Api as well as the account, and leaves a token that
    // is still valid in place.
    const ordered_json updated = runTask(api.updateUser({{"publicKey", "c2NobMO8c3NlbA=="}}));
    EXPECT_EQ(updated["publicKey"], "c2NobMO8c3NlbA==");
    EXPECT_EQ(updated["id"], id.toStdString());
    EXPECT_EQ((*api.record())["publicKey"], "c2NobMO8c3NlbA==");
    EXPECT_EQ(api.token(), token);

    // The result is optional, so it has to be tested before it is dereferenced.
    const auto refreshed = runTask(api.authRefresh(token));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ((*refreshed)["publicKey"], "c2NobMO8c3NlbA==");
    EXPECT_TRUE(Api::isTokenValid(api.token()));

    EXPECT_TRUE(Api::isTokenValid(runTask(api.refreshToken())));
    EXPECT_EQ(api.signedInId(), id);
}

TEST(ApiBackend, WrongPasswordLeavesTheStateAsItWas) {
    LocalBackend backend;
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    // A wrong password and an unknown address give the same exception. No sign-in came before, so
    // the untouched state is an empty token and no record.
    EXPECT_THROW(runTask(api.login(email, QStringLiteral("falsch"))), ApiLoginFailedException);
    EXPECT_THROW(runTask(api.login(QStringLiteral("niemand@example.org"), password)),
                 ApiLoginFailedException);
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
    runTask(api.registerUser(fields));
    // The address is taken by now, and the refusal has the same type as a failed sign-in.
    EXPECT_THROW(runTask(api.registerUser(fields)), ApiLoginFailedException);

    runTask(api.requestVerificationEmail(email));
    // The mail requests also complete when the server answers with certain errors, so the token
    // found in the backend's mail is the proof that the request had its effect.
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
    runTask(api.requestPasswordReset(email));
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("password-reset")).isEmpty());

    EXPECT_FALSE(runTask(api.login(email, password)).isEmpty());
    // The record comes back with the sign-in, which shows that the registered fields were stored
    // unchanged, the asterisk included.
    EXPECT_EQ((*api.record())["jobTitle"], "Arzt*in");
}

TEST(ApiBackend, ExpiredTokenIsNotSent) {
    // Must go together with waitOutShortTokens, which relies on this lifetime.
    LocalBackend backend(test::shortTokenTtl);
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    const QString token = runTask(api.login(email, password));
    test::waitOutShortTokens();
    // Fatal, because the expectations below mean nothing while the token is still valid.
    ASSERT_FALSE(Api::isTokenValid(token));

    EXPECT_THROW(runTask(api.authRefresh(token)), ApiTokenExpiredException);
    // A failed authRefresh keeps the token it was given but replaces the record with an empty
    // object, so the account data of the sign-in is gone.
    EXPECT_EQ(api.token(), token);
    EXPECT_EQ(api.record(), ordered_json::object());

    // An update with a token that has run out reports the expiry; nothing reaches the account.
    runTask(api.login(email, password));
    test::waitOutShortTokens();
    EXPECT_THROW(runTask(api.updateUser({{"publicKey", "k"}})), ApiTokenExpiredException);
    EXPECT_THROW(runTask(api.refreshToken()), ApiTokenExpiredException);
    // Reading needs a live token, hence another sign-in. The publicKey is still empty, so the "k"
    // sent above never arrived.
    runTask(api.login(email, password));
    EXPECT_EQ(runTask(api.getClient())["publicKey"], "");
}

TEST(ApiBackend, AdvertisementAddressLeadsToTheImage) {
    LocalBackend backend;
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    runTask(api.login(email, password));
    // The account has no sponsor until backend.sponsor is called further down.
    EXPECT_THROW(runTask(api.getAdUrl()), ApiAdNotFound);

    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("werbung.png"));
    // Unequal sides, so the size read at the end tells this picture apart from one with width and
    // height swapped.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(imagePath));
    backend.sponsor(email, imagePath);

    const QUrl url = runTask(api.getAdUrl());
    EXPECT_TRUE(url.toString().startsWith(backend.baseUrl() + "/api/files/")) << url.toString().toStdString();
    QNetworkAccessManager manager;
    // A plain manager sends no sign-in token, so the address alone must be enough to load the
    // image. The reply is declared after the manager and destroyed before it; the other way round
    // the manager would delete its child reply first and the pointer would delete it again.
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(QImage::fromData(reply->readAll()).size(), QSize(4, 3));
}

TEST(ApiBackend, StoppedServerIsARefusedConnection) {
    LocalBackend backend;
    backend.createUser(email, password, true);
    Api api(backend.baseUrl());
    // The sign-in has to happen while the server runs: without a record getClient would throw
    // StateError and never try to connect.
    runTask(api.login(email, password));
    backend.stop();
    EXPECT_THROW(runTask(api.getClient()), ApiConnectionRefusedException);
    // The mail requests pass over some error statuses, but not a connection that cannot be made.
    EXPECT_THROW(runTask(api.requestPasswordReset(email)), ApiConnectionRefusedException);
}

} // namespace
} // namespace dormelo
