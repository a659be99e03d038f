/*
 * Pins how the Api turns single HTTP answers into results, stored sign-in state and typed
 * exceptions, with a scripted local server in place of a backend. Answers are queued before the
 * call that uses them and go out in that order; afterwards the tests look at the requests the
 * server recorded. The ApiScripted fixture signs in through such an answer too, so a sign-in
 * counts as one request wherever requests are counted. Tokens are made on the spot with a chosen
 * expiry, since the Api judges validity by the exp claim inside the token.
 */
#include "data_providers/api.h"
#include "data_providers/package_info_provider.h"
#include "support/auth_token.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace dormelo {
namespace {

using nlohmann::ordered_json;
using test::makeToken;
using test::ScriptedHttpServer;
using test::tokenExpiringAt;
using test::tokenExpiringIn;
using Answer = ScriptedHttpServer::Answer;

using test::runTask;

QString validToken() {
    return tokenExpiringIn(3600);
}
// Ten seconds in the past, so rounding to whole seconds cannot make it valid again.
QString expiredToken() {
    return tokenExpiringIn(-10);
}

// A users record with its bookkeeping fields, so that tests can tell the stored record from the
// stripped account data. The id can be varied to try out escaping in addresses.
QByteArray userRecord(const std::string& id = "u1") {
    return QByteArray::fromStdString(ordered_json{
        {"collectionId", "_pb_users_auth_"},
        {"collectionName", "users"},
        {"created", "2024-11-20 10:15:30.123Z"},
        {"email", "arzt@example.org"},
        {"id", id},
        {"name", "Dr. Muster"},
        {"sponsored_by", ""},
        {"updated", "2024-11-20 10:15:30.123Z"},
        {"verified", true}}.dump());
}

// Joins the parts as text: record must already be JSON, and token must hold no character that JSON
// would escape.
QByteArray signInAnswer(const QString& token, const QByteArray& record = userRecord()) {
    return R"({"token":")" + token.toUtf8() + R"(","record":)" + record + "}";
}

TEST(TokenValidity, FollowsTheExpiryClaim) {
    // The quarter second separates two neighbouring cases: an exp of 1'700'000'001 lies 0.75 s
    // ahead and is valid, while 1'700'000'000 is already 0.25 s past and is not.
    const double now = 1'700'000'000.25;
    const qint64 whole = 1'700'000'000;
    const std::string tilde = "~~~"; // encodes to base64url characters that plain Base64 lacks
    struct Row {
        const char* name;
        QString token;
        bool valid;
    };
    // Most of the rejected tokens differ from a good one in a single point. The row with a
    // fraction lies 60.5 s ahead and is still refused, so exp must be a whole number or text made
    // of digits. The rows with two and four parts carry a good exp, which leaves the number of
    // parts as the reason.
    const Row rows[] = {
        {"exp in the future", tokenExpiringAt(whole + 60), true},
        {"exp a fraction of a second ahead", tokenExpiringAt(1'700'000'001), true},
        {"exp in the past", tokenExpiringAt(whole - 60), false},
        {"exp at the present whole second", tokenExpiringAt(1'700'000'000), false},
        {"exp as text of digits", makeToken({{"exp", std::to_string(whole + 60)}}), true},
        {"exp as text of digits, past", makeToken({{"exp", std::to_string(whole - 60)}}), false},
        {"exp as text without digits", makeToken({{"exp", "morgen"}}), false},
        {"exp missing", makeToken({{"id", "u1"}}), false},
        {"exp null", makeToken({{"exp", nullptr}}), false},
        {"exp with a fraction", makeToken({{"exp", now + 60.5}}), false},
        {"payload with base64url characters", makeToken({{"x", tilde}, {"exp", whole + 60}}), true},
        {"two parts", tokenExpiringAt(whole + 60).section(u'.', 0, 1), false},
        {"four parts", tokenExpiringAt(whole + 60) + QStringLiteral(".x"), false},
        {"empty text", QString(), false},
        {"middle part not base64", QStringLiteral("a.$$$$.c"), false},
        {"middle part not JSON",
         QStringLiteral("a.") + QString::fromLatin1(QByteArray("not json").toBase64()) + QStringLiteral(".c"),
         false},
        {"middle part a JSON list", QStringLiteral("a.WzFd.c"), false},
    };
    // The present time is passed in, so the outcome does not depend on the clock of the machine.
    for (const Row& row : rows) {
        EXPECT_EQ(Api::isTokenValid(row.token, now), row.valid) << row.name;
    }
}

TEST(PackageInfoProvider, DropsTheBuildNumber) {
    // The plus sign and what follows it are cut off; a version without one, or an empty one, comes
    // back as it is.
    EXPECT_EQ(runTask(PackageInfoProvider(QStringLiteral("1.4.2+17")).getAppVersion()), "1.4.2");
    EXPECT_EQ(runTask(PackageInfoProvider(QStringLiteral("1.4.2")).getAppVersion()), "1.4.2");
    EXPECT_EQ(runTask(PackageInfoProvider(QString()).getAppVersion()), "");
}

// Gives each test its own server and an Api that points at it, so no queued answer or sign-in
// carries over to the next test.
class ApiScripted : public ::testing::Test {
protected:
    // Must stay ahead of api: the address is taken from the running server, and members are
    // destroyed in reverse order, so the Api goes first.
    ScriptedHttpServer server;
    Api api{server.baseUrl()};

    // Signs in through a scripted answer, so that the Api holds a token and a record.
    void signIn(const QString& token = validToken()) {
        server.enqueue(Answer::reply(200, signInAnswer(token)));
        // A failed fatal assertion ends signIn but not the test that called it.
        ASSERT_EQ(runTask(api.login(QStringLiteral("arzt@example.org"), QStringLiteral("geheim123"))), token);
    }
};

TEST_F(ApiScripted, BuildsTheSameAddressWithOrWithoutTrailingSlash) {
    signIn();
    // One sign-in serves both rounds, since changing the base address does not drop the record
    // that supplies the id u1.
    for (const QString& base : {server.baseUrl(), server.baseUrl() + u'/'}) {
        api.setBaseUrl(base);
        server.enqueue(Answer::reply(200, userRecord()));
        runTask(api.getClient());
        EXPECT_EQ(server.requests().last().target, "/api/collections/users/records/u1") << base.toStdString();
    }
}

TEST_F(ApiScripted, SendsHeadersAndTokenOnlyWhenValid) {
    server.enqueue(
        Answer::reply(401, R"({"data":{},"message":"Missing or invalid authentication.","status":401})"));
    // An expired token does not keep authRefresh from sending. The request goes out without the
    // authorization header, and the exception comes from the 401 queued above. updateUser and
    // refreshToken, in contrast, stop before sending.
    EXPECT_THROW(runTask(api.authRefresh(expiredToken())), ApiTokenExpiredException);
    const auto& refresh = server.requests().last();
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.target, "/api/collections/users/auth-refresh");
    EXPECT_FALSE(refresh.headers.contains("authorization"));
    EXPECT_EQ(refresh.headers.value("content-type"), "application/json");
    EXPECT_EQ(refresh.headers.value("accept-language"), "en-US");
    EXPECT_TRUE(refresh.body.isEmpty());

    const QString token = validToken();
    signIn(token);
    const auto& login = server.requests().last();
    EXPECT_FALSE(login.headers.contains("authorization"));
    EXPECT_EQ(ordered_json::parse(login.body.toStdString()),
              (ordered_json{{"identity", "arzt@example.org"}, {"password", "geheim123"}}));

    server.enqueue(Answer::reply(200, userRecord()));
    runTask(api.getClient());
    const auto& get = server.requests().last();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.headers.value("authorization"), token.toUtf8()); // bare, no scheme word
    EXPECT_EQ(get.headers.value("content-type"), "application/json");
    EXPECT_TRUE(get.body.isEmpty());
}

TEST_F(ApiScripted, PercentEncodesRecordIds) {
    // The slash and the question mark would split the path or start a query if they went into the
    // address as they are.
    server.enqueue(Answer::reply(200, signInAnswer(validToken(), userRecord("a/b?c d"))));
    runTask(api.login(QStringLiteral("arzt@example.org"), QStringLiteral("geheim123")));
    server.enqueue(Answer::reply(200, userRecord("a/b?c d")));
    const ordered_json data = runTask(api.getClient());
    // The slash becomes %2F, the question mark %3F and the space %20, so the id stays one path
    // segment. The id in the returned data is not encoded.
    EXPECT_EQ(server.requests().last().target, "/api/collections/users/records/a%2Fb%3Fc%20d");
    EXPECT_EQ(data["id"], "a/b?c d");
}

TEST_F(ApiScripted, UsesAConnectionOfItsOwnPerRequestAndClosesIt) {
    signIn();
    server.enqueue(Answer::reply(200, userRecord()));
    runTask(api.getClient());
    // One connection for the sign-in and one for getClient; a reused connection would give 1.
    EXPECT_EQ(server.connectionsAccepted(), 2);
    // The server learns of the closing through the event loop, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(test::waitUntil([&] { return server.connectionsOpen() == 0; }));
}

// Which failure each operation gives for each answer: mapped, passed on, or ignored.
TEST(ApiErrorMapping, StatusCodeToFailurePerOperation) {
    using Operation = std::function<void(Api&)>;
    // The position in this array is also the index into ignores below, so an operation that is
    // added, removed or moved here needs the same change there.
    const std::pair<const char*, Operation> operations[] = {
        {"login", [](Api& api) { runTask(api.login(QStringLiteral("a@b.de"), QStringLiteral("pw"))); }},
        {"authRefresh", [](Api& api) { runTask(api.authRefresh(validToken())); }},
        {"refreshToken", [](Api& api) { runTask(api.refreshToken()); }},
        {"getClient", [](Api& api) { runTask(api.getClient()); }},
        {"register",
         [](Api& api) {
             runTask(api.registerUser({{"email", "a@b.de"}}));
         }},
        {"requestVerificationEmail",
         [](Api& api) { runTask(api.requestVerificationEmail(QStringLiteral("a@b.de"))); }},
        {"requestPasswordReset",
         [](Api& api) { runTask(api.requestPasswordReset(QStringLiteral("a@b.de"))); }},
        {"updateUser",
         [](Api& api) {
             runTask(api.updateUser({{"publicKey", "k"}}));
         }},
        {"getAdUrl", [](Api& api) { runTask(api.getAdUrl()); }},
    };
    // Turns the way an operation ends into a word that the table can compare. An exception of a
    // type not listed here leaves the lambda and fails the test.
    const auto outcome = [](const Operation& operation, Api& api) -> std::string {
        try {
            operation(api);
            return "ok";
        } catch (const ApiConnectionRefusedException&) {
            return "refused";
        } catch (const ApiTokenExpiredException&) {
            return "expired";
        } catch (const ApiLoginFailedException&) {
            return "login failed";
        } catch (const BackendException& e) {
            return "backend " + std::to_string(e.statusCode());
        }
    };
    // Only the two mail requests complete whatever the server says; a refused account is a failure.
    const bool ignores[] = {false, false, false, false, false, true, true, false, false};
    // The 404, 500 and 502 rows have bodies that are not JSON, so they also show that an error
    // status is reported by its own failure and not as an answer of the wrong shape.
    const std::pair<Answer, std::string> answers[] = {
        {Answer::drop(), "refused"},
        {Answer::reply(400, R"({"data":{},"message":"Failed to authenticate.","status":400})"),
         "login failed"},
        {Answer::reply(401, R"({"data":{},"message":"Missing or invalid authentication.","status":401})"),
         "expired"},
        {Answer::reply(403, R"({"data":{},"message":"Forbidden.","status":403})"), "backend 403"},
        {Answer::reply(404, "<html>Not found</html>"), "backend 404"},
        {Answer::reply(500, ""), "backend 500"},
        {Answer::reply(502, "Bad Gateway"), "login failed"},
    };
    for (std::size_t op = 0; op < std::size(operations); ++op) {
        for (const auto& [answer, expected] : answers) {
            // A new server and Api for each pair, 9 operations times 7 answers, so that a leftover
            // answer or a state changed by a failure cannot reach the next pair.
            ScriptedHttpServer server;
            Api api(server.baseUrl());
            server.enqueue(Answer::reply(200, signInAnswer(validToken())));
            // The sign-in comes first because operations such as getClient need a record and would
            // otherwise fail before they use the queued answer.
            runTask(api.login(QStringLiteral("arzt@example.org"), QStringLiteral("pw")));
            server.enqueue(answer);
            if (answer.kind == Answer::Kind::Drop) {
                server.enqueue(answer); // Qt sends once more on a connection closed before the answer
            }
            // Mail requests pass over only the failures that have no exception type of their own.
            // For requestPasswordReset a 404 is expected as "ok", while a 401 is still "expired"
            // and a dropped connection still "refused".
            const bool unmapped = expected.starts_with("backend");
            EXPECT_EQ(outcome(operations[op].second, api), unmapped && ignores[op] ? "ok" : expected)
                << operations[op].first << " answered " << answer.status;
        }
    }
}

TEST(ApiErrorMapping, BackendExceptionCarriesTheAnswer) {
    ScriptedHttpServer server;
    Api api(server.baseUrl());
    server.enqueue(Answer::reply(404, R"({"data":{},"message":"Not found.","status":404})"));
    try {
        // There was no sign-in before, so the token that the Api holds after the failure can only
        // be the one passed in here.
        runTask(api.authRefresh(validToken()));
        FAIL() << "no failure";
    } catch (const BackendException& e) {
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.url().toString(), server.baseUrl() + "/api/collections/users/auth-refresh");
        EXPECT_EQ(e.body()["message"], "Not found.");
    }
    // A failed refresh leaves the given token and an empty record.
    EXPECT_TRUE(Api::isTokenValid(api.token()));
    // An empty object, which is not the same as the nullopt that stands for no sign-in.
    EXPECT_EQ(api.record(), ordered_json::object());
}

TEST_F(ApiScripted, AnswersOfTheWrongShape) {
    // They are sent with status 200, so the body alone causes the failure. Besides text that is
    // not JSON and values that are not objects, there is a token that is a number, a record that
    // is a list, and bytes that are not valid UTF-8.
    const QByteArray bodies[] = {
        "<html><body>Wartung</body></html>", R"("text")", "[1,2]", "42", R"({"token":5})",
        R"({"token":"t","record":[]})",      "\xff\xfe{"};
    for (const QByteArray& body : bodies) {
        server.enqueue(Answer::reply(200, body));
        EXPECT_THROW(runTask(api.authRefresh(validToken())), ApiConnectionServerNotReachableException)
            << body.toStdString();
    }
    for (const QByteArray& body : {QByteArray("<html/>"), QByteArray("[]"), QByteArray(R"({"record":7})")}) {
        server.enqueue(Answer::reply(200, body));
        EXPECT_THROW(runTask(api.login(QStringLiteral("a@b.de"), QStringLiteral("pw"))),
                     ApiConnectionServerNotReachableException)
            << body.toStdString();
    }
    // getClient needs a sign-in before it sends anything. It reports a wrong shape as TypeError,
    // unlike the two operations above.
    signIn();
    for (const QByteArray& body : {QByteArray("<html/>"), QByteArray(R"("text")"), QByteArray("[]")}) {
        server.enqueue(Answer::reply(200, body));
        EXPECT_THROW(runTask(api.getClient()), TypeError) << body.toStdString();
    }
}

TEST_F(ApiScripted, RefreshWithAnEmptyAnswerLeavesNoSignIn) {
    // An empty body with status 200 is no wrong shape: the call returns nullopt without throwing.
    // It also clears the token, whereas a failed refresh keeps the one it was given.
    server.enqueue(Answer::reply(200, ""));
    EXPECT_EQ(runTask(api.authRefresh(validToken())), std::nullopt);
    EXPECT_TRUE(api.token().isEmpty());
    EXPECT_EQ(api.record(), std::nullopt);
}

TEST_F(ApiScripted, RefreshGivesTheAccountDataObject) {
    const QString renewed = validToken();
    server.enqueue(Answer::reply(200, signInAnswer(renewed)));
    const auto data = runTask(api.authRefresh(validToken()));
    ASSERT_TRUE(data);
    // ordered_json compares members in order, so this also pins the place of id: it comes last
    // here, although the record has it ahead of name.
    EXPECT_EQ(*data, (ordered_json{{"email", "arzt@example.org"},
                                   {"name", "Dr. Muster"},
                                   {"sponsored_by", ""},
                                   {"verified", true},
                                   {"id", "u1"}}));
    EXPECT_EQ(api.token(), renewed);
    // The stored record keeps the bookkeeping fields that the returned data leaves out.
    EXPECT_EQ((*api.record())["collectionName"], "users");
}

TEST_F(ApiScripted, UpdateWithAnExpiredTokenSendsNothing) {
    // A refresh would have to go without the token and could only be refused.
    signIn(expiredToken());
    EXPECT_THROW(runTask(api.updateUser({{"publicKey", "k"}})), ApiTokenExpiredException);
    EXPECT_THROW(runTask(api.refreshToken()), ApiTokenExpiredException);
    EXPECT_EQ(server.requests().size(), 1); // the sign-in
}

TEST_F(ApiScripted, RefreshTokenRenewsTheSignInOrLeavesItAsItWas) {
    const QString first = validToken();
    signIn(first);
    // Kept for comparison after each failure. Unlike authRefresh, which empties the record when it
    // fails, refreshToken must leave both token and record alone.
    const auto record = api.record();
    // Refusals are mapped as in StatusCodeToFailurePerOperation; 200 rows are answers of the wrong shape.
    struct Row {
        const char* name;
        QByteArray body;
        int status;
    };
    // The last two rows show that a readable answer is not enough: the new token must still be
    // valid and a record must come with it before either is taken over.
    const Row failures[] = {
        {"refused", R"({"data":{},"message":"No.","status":401})", 401},
        {"server error", "{}", 500},
        {"an HTML page", "<html>Wartung</html>", 200},
        {"no token", R"({"record":)" + userRecord() + "}", 200},
        {"a token that has run out", signInAnswer(expiredToken()), 200},
        {"no record", R"({"token":")" + validToken().toUtf8() + R"("})", 200},
    };
    for (const Row& row : failures) {
        server.enqueue(Answer::reply(row.status, row.body));
        if (row.status == 200) {
            EXPECT_THROW(runTask(api.refreshToken()), ApiConnectionServerNotReachableException) << row.name;
        } else {
            EXPECT_ANY_THROW(runTask(api.refreshToken())) << row.name;
        }
        EXPECT_EQ(api.token(), first) << row.name;
        EXPECT_EQ(api.record(), record) << row.name;
    }

    // Two hours instead of one, so that this token differs from the first even when both are made
    // within the same second.
    const QString renewed = tokenExpiringIn(7200);
    ordered_json changed = ordered_json::parse(userRecord().toStdString());
    changed["name"] = "Dr. Neu";
    server.enqueue(Answer::reply(200, signInAnswer(renewed, QByteArray::fromStdString(changed.dump()))));
    EXPECT_EQ(runTask(api.refreshToken()), renewed);
    const auto& refresh = server.requests().last();
    EXPECT_EQ(refresh.target, "/api/collections/users/auth-refresh");
    // The renewal is asked for with the old token, which is replaced once the answer has been
    // accepted.
    EXPECT_EQ(refresh.headers.value("authorization"), first.toUtf8());
    EXPECT_EQ(api.token(), renewed);
    EXPECT_EQ((*api.record())["name"], "Dr. Neu");
}

TEST_F(ApiScripted, AdvertisementWithoutSponsorOrImage) {
    signIn();
    server.enqueue(Answer::reply(200, userRecord()));
    EXPECT_THROW(runTask(api.getAdUrl()), ApiAdNotFound);
    // The sign-in and the user's record; with an empty sponsored_by no sponsor is looked up.
    EXPECT_EQ(server.requests().size(), 2);

    ordered_json sponsored = ordered_json::parse(userRecord().toStdString());
    sponsored["sponsored_by"] = "s1";
    const QByteArray user = QByteArray::fromStdString(sponsored.dump());
    // getAdUrl now sends two requests, first for the user and then for the sponsor named there, so
    // the answers are queued in that order and the count goes from 2 to 4.
    server.enqueue(Answer::reply(200, user));
    server.enqueue(Answer::reply(200, R"({"id":"s1","collectionId":"pbc_1","ad_img":null})"));
    EXPECT_THROW(runTask(api.getAdUrl()), ApiAdNotFound);
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.requests().last().target, "/api/collections/sponsors/records/s1");

    server.enqueue(Answer::reply(200, user));
    server.enqueue(Answer::reply(200, R"({"id":"s1","collectionId":"pbc_1","ad_img":"bild 1.png"})"));
    // The address is made of the sponsor's collectionId, its id and the file name, whose space is
    // encoded as %20.
    EXPECT_EQ(runTask(api.getAdUrl()).toString(QUrl::FullyEncoded),
              server.baseUrl() + "/api/files/pbc_1/s1/bild%201.png");

    server.enqueue(Answer::reply(200, user));
    server.enqueue(Answer::reply(200, R"({"id":"s1","collectionId":"pbc_1","ad_img":""})"));
    // An empty image name is handled differently from null: the call gives an empty address and
    // does not throw.
    EXPECT_TRUE(runTask(api.getAdUrl()).isEmpty());
}

TEST_F(ApiScripted, NoAnswerWithinTheTransferTimeoutIsARefusedConnection) {
    // Shortened so that the silent server costs the test a fraction of a second.
    api.setTransferTimeout(std::chrono::milliseconds(300));
    server.enqueue(Answer::silent());
    EXPECT_THROW(runTask(api.authRefresh(validToken())), ApiConnectionRefusedException);
}

TEST(ApiBrokenAnswers, AnswersThatBreakOffMidwayAreRefusedConnections) {
    // Both answers start out as a good 200 and fail in the body, so a status that has already
    // arrived must not count as success.
    const std::pair<const char*, Answer> cases[] = {
        {"connection closed mid-body", Answer::cutOff(200, signInAnswer(validToken()))},
        {"body stalls past the time-out", Answer::stall(200, signInAnswer(validToken()))},
    };
    for (const auto& [name, answer] : cases) {
        ScriptedHttpServer server;
        Api api(server.baseUrl());
        api.setTransferTimeout(std::chrono::milliseconds(300));
        server.enqueue(answer);
        server.enqueue(answer); // Qt may send once more on a connection closed early
        EXPECT_THROW(runTask(api.authRefresh(validToken())), ApiConnectionRefusedException) << name;
    }
}

TEST_F(ApiScripted, AnswerBeyondTheSizeLimitIsRefused) {
    // The limit is passed by 1024 bytes. The body is just spaces, yet the failure is the refused
    // connection and not the one for a wrong shape, so the size decides before the content does.
    server.enqueue(Answer::reply(200, QByteArray(Api::maxAnswerBytes + 1024, ' ')));
    EXPECT_THROW(runTask(api.authRefresh(validToken())), ApiConnectionRefusedException);
}

TEST_F(ApiScripted, LogoutForgetsTheSignIn) {
    signIn();
    api.logout();
    EXPECT_TRUE(api.token().isEmpty());
    EXPECT_EQ(api.record(), std::nullopt);
    // Without a record there is no id to ask for, so the call fails locally and the count below
    // stays at the one request of the sign-in.
    EXPECT_THROW(runTask(api.getClient()), StateError);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(ApiUnreachable, NoServerIsARefusedConnection) {
    quint16 port = 0;
    {
        ScriptedHttpServer closed; // takes a free port and gives it back
        port = QUrl(closed.baseUrl()).port();
    }
    // The block above has ended, so the server is gone and nothing it opened still listens on this
    // port.
    Api api(QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_THROW(runTask(api.login(QStringLiteral("a@b.de"), QStringLiteral("pw"))),
                 ApiConnectionRefusedException);
    EXPECT_TRUE(api.token().isEmpty());
}

} // namespace
} // namespace dormelo
