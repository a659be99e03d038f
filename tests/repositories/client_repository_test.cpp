// The account repository over the local backend, a temp preferences folder and an in-memory
// secret store.
#include "data_providers/package_info_provider.h"
#include "platform/preferences_store.h"
#include "repositories/ad_repository.h"
#include "repositories/app_info_repository.h"
#include "repositories/client_repository.h"
#include "support/account_fixture.h"
#include "support/auth_token.h"
#include "support/in_memory_secret_store.h"
#include "support/local_backend.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace dormelo {
namespace {

using nlohmann::ordered_json;

using test::runTask;

// Runs the repository against a local backend. The base fixture supplies api, storage, secrets and
// the sign-in data; as a base class it is built before the members here, so repository can take
// references to them.
class ClientRepositoryTest : public ::testing::Test, public test::AccountFixture {
protected:
    // The token lifetime is needed when the base fixture is built, which is before SetUp runs, so
    // it comes in through the constructor.
    explicit ClientRepositoryTest(std::chrono::seconds tokenTtl = std::chrono::seconds(3600))
        : AccountFixture(tokenTtl) {}

    // The repository gets the time through the lambda below, which reads this member at each call,
    // so assigning now in the middle of a test moves the date it sees.
    QDateTime now{QDate(2025, 3, 7), QTime(14, 5, 9)};
    ClientRepository repository{api, storage, [this] { return now; }};

    std::optional<QString> stored(const char* key) { return runTask(storage.get(QString::fromLatin1(key))); }
    ordered_json tokenRecord() { return ordered_json::parse(stored("api_token").value().toStdString()); }
    QString signIn() {
        EXPECT_TRUE(runTask(repository.login(email, password)));
        return api.token();
    }
};

TEST(Client, ReadsAndWritesItsRecord) {
    const Client client{"u1", "Dr. Schlaf", "Hauptstr. 1", "a@b.de", "Arzt*in", "", true};
    // ordered_json keeps the order in which keys were added, so this pins the order of the fields
    // as well as their values.
    EXPECT_EQ(client.toJson().dump(),
              R"({"id":"u1","name":"Dr. Schlaf","address":"Hauptstr. 1","email":"a@b.de",)"
              R"("jobTitle":"Arzt*in","publicKey":"","verified":true})");
    ordered_json extra = client.toJson();
    extra["sponsored_by"] = "s1";
    EXPECT_EQ(Client::fromJson(extra), client);

    // Each of the seven fields is required: absent, null and wrongly typed values throw, and no
    // default is put in. An empty text, as in publicKey above, is accepted.
    for (const char* key : {"id", "name", "address", "email", "jobTitle", "publicKey", "verified"}) {
        ordered_json missing = client.toJson();
        missing.erase(key);
        EXPECT_THROW((void)Client::fromJson(missing), TypeError) << "missing " << key;
        ordered_json null = client.toJson();
        null[key] = nullptr;
        EXPECT_THROW((void)Client::fromJson(null), TypeError) << "null " << key;
        ordered_json mistyped = client.toJson();
        // The key is compared with a std::string, since two char pointers would compare addresses.
        // The flag gets the text "true" and the text fields get the number 1, so a silent
        // conversion would be noticed.
        mistyped[key] = key == std::string("verified") ? ordered_json("true") : ordered_json(1);
        EXPECT_THROW((void)Client::fromJson(mistyped), TypeError) << "mistyped " << key;
    }
    EXPECT_THROW((void)Client::fromJson(ordered_json::array()), TypeError);
}

TEST(AppInfoRepository, GivesTheVersionWithoutBuildNumber) {
    PackageInfoProvider provider(QStringLiteral("2.0.1+311"));
    EXPECT_EQ(runTask(AppInfoRepository(provider).getVersion()), "2.0.1");
}

// Token and account are stored in two steps: login writes just the token record, and the first get
// fetches the account and caches it.
TEST_F(ClientRepositoryTest, LoginStoresTheTokenRecordAndGetCachesTheAccount) {
    const QString id = backend.createUser(email, password, true, QStringLiteral("a2V5"));
    const QString token = signIn();
    // The date is written as month/day/year without leading zeros and without the time: 7 March
    // 2025, 14:05:09 becomes 3/7/2025.
    EXPECT_EQ(tokenRecord(), (ordered_json{{"token", token.toStdString()}, {"storedAt", "3/7/2025"}}));
    EXPECT_TRUE(secrets->entries().contains(QStringLiteral("api_token")));
    EXPECT_EQ(stored("client"), std::nullopt);

    const std::optional<Client> client = runTask(repository.get());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->id, id);
    EXPECT_EQ(client->email, email);
    EXPECT_EQ(client->publicKey, "a2V5");
    EXPECT_EQ(stored("client"), QString::fromStdString(client->toJson().dump()));

    // A cached record needs no server; a forced update does.
    backend.stop();
    EXPECT_EQ(runTask(repository.get()), client);
    EXPECT_THROW(runTask(repository.get(true)), ApiConnectionRefusedException);
}

TEST_F(ClientRepositoryTest, FailedLoginDeletesTheCacheAndKeepsTheToken) {
    backend.createUser(email, password, true);
    signIn();
    runTask(repository.get());
    const ordered_json before = tokenRecord();
    EXPECT_THROW(runTask(repository.login(email, QStringLiteral("falsch"))), ClientLoginFailedException);
    EXPECT_EQ(stored("client"), std::nullopt);
    // A wrong password leaves the earlier sign-in usable: token and date stay as they were.
    EXPECT_EQ(tokenRecord(), before);
}

TEST_F(ClientRepositoryTest, SecondLoginReplacesTheTokenRecord) {
    backend.createUser(email, password, true);
    signIn();
    now = QDateTime(QDate(2025, 12, 24), QTime(9, 0));
    const QString token = signIn();
    EXPECT_EQ(tokenRecord(), (ordered_json{{"token", token.toStdString()}, {"storedAt", "12/24/2025"}}));
}

TEST_F(ClientRepositoryTest, RestoreReadsTheTokenRecord) {
    const QString id = backend.createUser(email, password, true);
    const std::string token = signIn().toStdString();
    now = QDateTime(QDate(2025, 3, 8), QTime(2, 0)); // 21:36 h before 3/9 midnight
    struct Row {
        const char* name;
        std::optional<std::string> record;
        bool resumed;
    };
    // The date has to be there and readable but does not decide how old a sign-in may be: one from
    // last year and one a week ahead both resume, because the token itself is still valid. A date
    // in the form 2025-03-08 is not readable and counts like a missing one. Unusable records give
    // false, not an exception.
    const Row rows[] = {
        {"dated today", ordered_json{{"token", token}, {"storedAt", "3/8/2025"}}.dump(), true},
        {"dated yesterday", ordered_json{{"token", token}, {"storedAt", "3/7/2025"}}.dump(), true},
        {"dated last year", ordered_json{{"token", token}, {"storedAt", "12/31/2024"}}.dump(), true},
        {"dated the next day", ordered_json{{"token", token}, {"storedAt", "3/9/2025"}}.dump(), true},
        {"dated a week ahead", ordered_json{{"token", token}, {"storedAt", "3/15/2025"}}.dump(), true},
        {"no record", std::nullopt, false},
        {"not JSON", "token=abc", false},
        {"token missing", ordered_json{{"storedAt", "3/8/2025"}}.dump(), false},
        {"date missing", ordered_json{{"token", token}}.dump(), false},
        {"date not readable", ordered_json{{"token", token}, {"storedAt", "2025-03-08"}}.dump(), false},
        {"token not a text", ordered_json{{"token", 5}, {"storedAt", "3/8/2025"}}.dump(), false},
    };
    for (const Row& row : rows) {
        // Signs out in memory and drops the cached account, so that the checks below cannot pass
        // on what the previous row left behind.
        api.logout();
        runTask(storage.remove(QStringLiteral("client")));
        if (row.record) {
            runTask(storage.set(QStringLiteral("api_token"), QString::fromStdString(*row.record)));
        } else {
            runTask(storage.remove(QStringLiteral("api_token")));
        }
        EXPECT_EQ(runTask(repository.restore()), row.resumed) << row.name;
        if (row.resumed) {
            EXPECT_EQ(api.signedInId(), id) << row.name;
            // The account may reach the cache only after restore has returned, hence the wait.
            EXPECT_TRUE(test::waitUntil([&] { return stored("client").has_value(); })) << row.name;
            // The renewed token is stored with today's date, so the next start begins from it.
            EXPECT_EQ(tokenRecord(),
                      (ordered_json{{"token", api.token().toStdString()}, {"storedAt", "3/8/2025"}}))
                << row.name;
        }
    }
}

// The legacy record lies in the plain preferences, not in the secret store. restore still reads it
// there; the next login deletes it and writes the token to the secret store.
TEST_F(ClientRepositoryTest, RestoreUsesALegacyRecordOnlyUntilTheNextLogin) {
    backend.createUser(email, password, true);
    const QString token = signIn();
    runTask(storage.remove(QStringLiteral("api_token")));
    api.logout();
    const QString record =
        QString::fromStdString(ordered_json{{"token", token.toStdString()}, {"storedAt", "3/7/2025"}}.dump());
    ASSERT_TRUE(runTask(preferences->set(QStringLiteral("api_token"), record)));

    EXPECT_TRUE(runTask(repository.restore()));
    signIn();
    EXPECT_EQ(runTask(preferences->get(QStringLiteral("api_token"))), std::nullopt);
    EXPECT_TRUE(secrets->entries().contains(QStringLiteral("api_token")));
}

// No connection is an exception, not false: false means that nothing usable is stored, whereas
// here a later try can succeed with the same record.
TEST_F(ClientRepositoryTest, RestoreWithoutConnectionFails) {
    backend.createUser(email, password, true);
    signIn();
    api.logout();
    backend.stop();
    EXPECT_THROW(runTask(repository.restore()), ApiConnectionRefusedException);
}

// Differs from its base just in how long the backend's tokens live, which lets a test reach the
// expiry by waiting.
class ClientRepositoryShortTokenTest : public ClientRepositoryTest {
protected:
    ClientRepositoryShortTokenTest()
        : ClientRepositoryTest(test::shortTokenTtl) {}
};

// The login page tells this apart from a start without a stored sign-in.
TEST_F(ClientRepositoryShortTokenTest, RestoreWithAnExpiredTokenSaysSo) {
    backend.createUser(email, password, true);
    signIn();
    api.logout();
    test::waitOutShortTokens();
    EXPECT_THROW(runTask(repository.restore()), ApiTokenExpiredException);
}

// Once signed out, the calls differ: restore gives false, get gives an empty optional, the
// password reset throws, and the request for a verification mail is passed over quietly.
TEST_F(ClientRepositoryTest, LogoutForgetsEverything) {
    backend.createUser(email, password, true);
    signIn();
    runTask(repository.get());
    runTask(repository.logout());
    EXPECT_EQ(stored("api_token"), std::nullopt);
    EXPECT_EQ(stored("client"), std::nullopt);
    EXPECT_TRUE(api.token().isEmpty());
    EXPECT_FALSE(runTask(repository.restore()));
    EXPECT_EQ(runTask(repository.get()), std::nullopt);
    EXPECT_THROW(runTask(repository.requestPasswordReset()), ClientNotLoggedInException);
    runTask(repository.requestVerificationEmail()); // nothing to do, nothing fails
}

TEST_F(ClientRepositoryTest, RegistersWithConsentTimesAndAsksForVerification) {
    // The last three texts are job title, name and address, in that order. They share one type, so
    // a swap compiles and shows up just in the field checks below.
    runTask(repository.registerClient(email, password, password, QStringLiteral("Therapeut*in"),
                                      QStringLiteral("Praxis Traum"),
                                      QStringLiteral("Am Bach 2, 50667 Köln")));
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
    const auto mailCount = [&] { return QDir(backend.outboxDir()).entryList(QDir::Files).size(); };
    const auto mailsBefore = mailCount();

    EXPECT_THROW(runTask(repository.registerClient(email, password, password, QStringLiteral("Arzt*in"),
                                                   QStringLiteral("Andere"), QStringLiteral("Weg 1"))),
                 ClientUsernameAlreadyTakenException);
    EXPECT_EQ(mailCount(), mailsBefore);

    signIn();
    const std::optional<Client> client = runTask(repository.get());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->name, "Praxis Traum");
    EXPECT_EQ(client->address, "Am Bach 2, 50667 Köln");
    EXPECT_EQ(client->jobTitle, "Therapeut*in");
    EXPECT_FALSE(client->verified);
    // The local time of the test clock is stored in UTC. In a zone one hour ahead, 14:05:09
    // becomes 2025-03-07 13:05:09Z. Both consents carry the same moment.
    const std::string consent =
        now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() + "Z";
    EXPECT_EQ(api.record()->value("tos_agreed_at", ""), consent);
    EXPECT_EQ(api.record()->value("processing_contract_agreed_at", ""), consent);
}

TEST_F(ClientRepositoryTest, UpdateUploadsTheKeyAndRefreshesTheCache) {
    backend.createUser(email, password, true);
    signIn();
    // The account is cached with its old key first, so the wait below sees the cache being
    // replaced and not filled for the first time.
    runTask(repository.get());
    runTask(repository.update(QStringLiteral("bmV1ZXI=")));
    EXPECT_TRUE(test::waitUntil([&] {
        const auto cached = stored("client");
        return cached && Client::fromJson(ordered_json::parse(cached->toStdString())).publicKey == "bmV1ZXI=";
    }));
    EXPECT_EQ(runTask(repository.get(true))->publicKey, "bmV1ZXI=");

    // update reports a lost connection as ClientUpdateException, whereas get and restore let
    // ApiConnectionRefusedException through. A caller has to catch the right one.
    backend.stop();
    EXPECT_THROW(runTask(repository.update(QStringLiteral("x"))), ClientUpdateException);
}

// Neither call takes an address. get has not been called before, and a login alone caches no
// account, so the repository has to obtain the account itself first.
TEST_F(ClientRepositoryTest, MailRequestsUseTheCachedAddress) {
    backend.createUser(email, password, false);
    signIn();
    runTask(repository.requestPasswordReset());
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("password-reset")).isEmpty());
    runTask(repository.requestVerificationEmail());
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
}

// Damage is reported, not repaired by a new fetch: text that is not JSON gives FormatException,
// and JSON without the needed fields gives TypeError.
TEST_F(ClientRepositoryTest, DamagedCacheIsAFormatError) {
    runTask(storage.set(QStringLiteral("client"), QStringLiteral("{kaputt")));
    EXPECT_THROW(runTask(repository.get()), FormatException);
    runTask(storage.set(QStringLiteral("client"), QStringLiteral(R"({"id":"u1"})")));
    EXPECT_THROW(runTask(repository.get()), TypeError);
}

// A server that refuses or fails where the local backend cannot be made to.
class ClientRepositoryScripted : public ::testing::Test {
protected:
    using Answer = test::ScriptedHttpServer::Answer;

    // The order of these members counts: api needs the server's address, storage the folder's
    // path, and the repository refers to both. They are destroyed in reverse, so the folder goes
    // last.
    QTemporaryDir dir;
    test::ScriptedHttpServer server;
    Api api{server.baseUrl()};
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>()};
    ClientRepository repository{api, storage};

    void SetUp() override {
        // A request that gets no answer ends soon.
        api.setTransferTimeout(std::chrono::milliseconds(500));
    }

    static QByteArray record(const char* publicKey = "") {
        return QByteArray::fromStdString(ordered_json{
            {"id", "u1"},
            {"collectionId", "_pb_users_auth_"},
            {"collectionName", "users"},
            {"name", "Praxis Traum"},
            {"address", "Am Bach 2"},
            {"email", "praxis@example.org"},
            {"jobTitle", "Arzt*in"},
            {"publicKey", publicKey},
            {"verified", true}}.dump());
    }
    static QByteArray signInAnswer(const QString& token) {
        return R"({"token":")" + token.toUtf8() + R"(","record":)" + record() + "}";
    }
    QString storedToken() {
        const auto text = runTask(storage.get(QStringLiteral("api_token")));
        return text ? QString::fromStdString(ordered_json::parse(text->toStdString()).value("token", ""))
                    : QString();
    }
    // The paths of the requests after the first `skip`, with the token each carried.
    QStringList requestsAfter(qsizetype skip) {
        QStringList seen;
        for (qsizetype i = skip; i < server.requests().size(); ++i) {
            const auto& request = server.requests()[i];
            // Keeps just the last path segment: a PATCH whose target ends in /records/u1 and which
            // carries the token T gives "PATCH /u1 T".
            seen << QString::fromLatin1(request.method + ' ' +
                                        request.target.mid(request.target.lastIndexOf('/')) + ' ' +
                                        request.headers.value("authorization"));
        }
        // Qt sends once more on a connection closed before the answer.
        seen.removeDuplicates();
        return seen;
    }
};

TEST_F(ClientRepositoryScripted, ARefusedRegistrationFailsAndAsksForNoMail) {
    struct Row {
        const char* name;
        std::vector<Answer> answers;
        const char* failure; // empty: registered
    };
    // A drop closes the connection and Qt tries again, so it takes two answers; a silent one stays
    // open until the 500 ms timeout and takes one. Status 502 is reported like an address in use,
    // whereas 403, 429 and 500 keep their number.
    const Row rows[] = {
        {"created", {Answer::reply(200, record()), Answer::reply(204, "")}, ""},
        // The account exists once the server made it; the mail can be asked for again later.
        {"created, the mail refused",
         {Answer::reply(200, record()), Answer::reply(400, R"({"status":400})")},
         ""},
        {"created, the mail unanswered", {Answer::reply(200, record()), Answer::drop(), Answer::drop()}, ""},
        {"created, the mail never answered", {Answer::reply(200, record()), Answer::silent()}, ""},
        {"address in use", {Answer::reply(400, R"({"data":{"email":{}},"status":400})")}, "taken"},
        {"bad gateway", {Answer::reply(502, "Bad Gateway")}, "taken"},
        {"forbidden",
         {Answer::reply(403, R"({"data":{},"message":"Forbidden.","status":403})")},
         "backend 403"},
        {"too many requests", {Answer::reply(429, R"({"data":{},"status":429})")}, "backend 429"},
        {"server error", {Answer::reply(500, "")}, "backend 500"},
        {"no answer", {Answer::drop(), Answer::drop()}, "refused"},
    };
    for (const Row& row : rows) {
        // Answers are used up in order across the rows, so a row must list as many as its requests
        // consume; one left over would go to the next row.
        for (const Answer& answer : row.answers) {
            server.enqueue(answer);
        }
        const qsizetype before = server.requests().size();
        // The kinds of failure are folded into one word to compare with the row. An exception not
        // listed below leaves the test and fails it.
        std::string failure;
        try {
            runTask(repository.registerClient(QStringLiteral("praxis@example.org"),
                                              QStringLiteral("schlafgut123"), QStringLiteral("schlafgut123"),
                                              QStringLiteral("Arzt*in"), QStringLiteral("Praxis Traum"),
                                              QStringLiteral("Am Bach 2")));
        } catch (const ClientUsernameAlreadyTakenException&) {
            failure = "taken";
        } catch (const ApiConnectionRefusedException&) {
            failure = "refused";
        } catch (const BackendException& e) {
            failure = "backend " + std::to_string(e.statusCode());
        }
        EXPECT_EQ(failure, row.failure) << row.name;
        const bool mailAsked =
            std::any_of(server.requests().begin() + before, server.requests().end(),
                        [](const auto& r) { return r.target.endsWith("/request-verification"); });
        EXPECT_EQ(mailAsked, failure.empty()) << row.name;
    }
}

// update looks at the token's remaining time before it sends anything. With more than a day left
// it uploads at once; with less it renews first and uploads with the new token; with none it stops
// without a request.
TEST_F(ClientRepositoryScripted, UploadRenewsATokenThatRunsOutWithinADay) {
    // The limit is a day, 86400 seconds: 172800 lies above it and 3600 below, while -60 makes a
    // token that ended a minute ago.
    const QString days = test::tokenExpiringIn(2 * 86400);
    const QString hour = test::tokenExpiringIn(3600);
    const QString gone = test::tokenExpiringIn(-60);
    const QString renewed = test::tokenExpiringIn(7 * 86400);
    struct Row {
        const char* name;
        QString token; // of the sign-in
        std::vector<Answer> answers;
        QStringList requests;
        const char* failure;
        QString stored;
    };
    // If the renewal fails, the upload is not sent and the old token stays stored. A 401 to the
    // renewal counts as an expired sign-in; no answer counts as a failed update.
    const Row rows[] = {
        {"two days left", days, {Answer::reply(200, record("a2V5"))}, {"PATCH /u1 " + days}, "", days},
        {"an hour left",
         hour,
         {Answer::reply(200, signInAnswer(renewed)), Answer::reply(200, record("a2V5"))},
         {"POST /auth-refresh " + hour, "PATCH /u1 " + renewed},
         "",
         renewed},
        {"run out", gone, {}, {}, "expired", gone},
        {"an hour left, the refresh refused",
         hour,
         {Answer::reply(401, R"({"data":{},"status":401})")},
         {"POST /auth-refresh " + hour},
         "expired",
         hour},
        {"an hour left, no answer to the refresh",
         hour,
         {Answer::drop(), Answer::drop()},
         {"POST /auth-refresh " + hour},
         "no connection",
         hour},
    };
    for (const Row& row : rows) {
        // Each row signs in anew with its own token, which replaces the token and the record of
        // the row before.
        server.enqueue(Answer::reply(200, signInAnswer(row.token)));
        ASSERT_TRUE(runTask(repository.login(QStringLiteral("praxis@example.org"), QStringLiteral("pw"))));
        for (const Answer& answer : row.answers) {
            server.enqueue(answer);
        }
        const qsizetype before = server.requests().size();
        std::string failure;
        try {
            runTask(repository.update(QStringLiteral("a2V5")));
        } catch (const ApiTokenExpiredException&) {
            failure = "expired";
        } catch (const ClientUpdateException&) {
            failure = "no connection";
        }
        EXPECT_EQ(failure, row.failure) << row.name;
        EXPECT_EQ(requestsAfter(before), row.requests) << row.name;
        EXPECT_EQ(storedToken(), row.stored) << row.name;
    }
}

// Each request made as the signed-in account: the repository's own, and the advertisement's.
struct SignedInRequest {
    const char* name;
    // The arguments are references that the coroutine uses until it ends, so the caller has to
    // keep them alive and run the task to completion.
    std::function<QCoro::Task<void>(Api&, const std::shared_ptr<ClientRepository>&)> send;
};
// Shared by the two tests below. A new request for the signed-in account belongs in this table, so
// that both rules are checked for it. The last name is also compared as text in the second test.
const SignedInRequest signedInRequests[] = {
    {"the account record (checking again)",
     [](Api&, const std::shared_ptr<ClientRepository>& clients) -> QCoro::Task<void> {
         co_await clients->get(true);
     }},
    {"the verification mail",
     [](Api&, const std::shared_ptr<ClientRepository>& clients) -> QCoro::Task<void> {
         co_await clients->requestVerificationEmail();
     }},
    {"the password reset",
     [](Api&, const std::shared_ptr<ClientRepository>& clients) -> QCoro::Task<void> {
         co_await clients->requestPasswordReset();
     }},
    {"the key upload",
     [](Api&, const std::shared_ptr<ClientRepository>& clients) -> QCoro::Task<void> {
         co_await clients->update(QStringLiteral("a2V5"));
     }},
    {"the advertisement",
     [](Api& api, const std::shared_ptr<ClientRepository>& clients) -> QCoro::Task<void> {
         // The temporary repository lives until the end of this whole expression, so it is still
         // there when the awaited call resumes.
         const AdImage ad = co_await AdRepository(api, clients).get();
         static_cast<void>(ad);
     }},
};

// The server's tokens live an hour, less than the day before its end from which a sign-in is renewed:
// every request made as the signed-in account renews it first and stores the new token.
TEST(SignInRenewal, EveryRequestAsTheSignedInAccountRenewsASignInThatRunsOutWithinADay) {
    for (const SignedInRequest& request : signedInRequests) {
        SCOPED_TRACE(request.name);
        // Each request gets a fresh account, so that a renewal made for one cannot satisfy the
        // check of the next.
        test::AccountFixture account(std::chrono::seconds(3600));
        account.signedInAccount(false);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("werbung.png"));
        QImage(40, 20, QImage::Format_RGB32).save(image);
        account.backend.sponsor(account.email, image);
        // A token record of an earlier sign-in: only a renewal replaces it.
        const QString earlier = R"({"token":"frueher","storedAt":"3/7/2025"})";
        // This goes to storage alone. The request still uses the token held by api, which is why
        // an unusable text can serve as the marker.
        ASSERT_TRUE(runTask(account.storage.set(QStringLiteral("api_token"), earlier)));

        runTask(request.send(account.api, account.clientRepository));
        const ordered_json stored = ordered_json::parse(
            runTask(account.storage.get(QStringLiteral("api_token"))).value().toStdString());
        EXPECT_EQ(QString::fromStdString(stored.value("token", "")), account.api.token());
        EXPECT_TRUE(Api::isTokenValid(account.api.token()));
    }
}

// A sign-in that has run out is not sent: the request ends with ApiTokenExpiredException (the
// advertisement: no advertisement) before anything goes to the server.
TEST_F(ClientRepositoryScripted, NoRequestGoesOutWithASignInThatHasRunOut) {
    // Shares no ownership: the pointer has an empty owner and points at the fixture's member, so
    // letting it go does not delete the repository. It must not be used after the fixture has
    // gone.
    const std::shared_ptr<ClientRepository> clients(std::shared_ptr<ClientRepository>(), &repository);
    for (const SignedInRequest& request : signedInRequests) {
        SCOPED_TRACE(request.name);
        // login does not look at the expiry: it accepts a token that ended a minute ago and
        // returns true, and the check comes with the next request.
        server.enqueue(Answer::reply(200, signInAnswer(test::tokenExpiringIn(-60))));
        ASSERT_TRUE(runTask(repository.login(QStringLiteral("praxis@example.org"), QStringLiteral("pw"))));
        const qsizetype before = server.requests().size();
        std::string failure;
        try {
            runTask(request.send(api, clients));
        } catch (const ApiTokenExpiredException&) {
            failure = "expired";
        } catch (const NoAdFoundException&) {
            failure = "no advertisement";
        }
        EXPECT_EQ(failure, std::string(request.name) == "the advertisement" ? "no advertisement" : "expired");
        // No answer was queued for these requests either: the expiry is found from the token
        // alone, before even a renewal is tried.
        EXPECT_EQ(requestsAfter(before), QStringList());
    }
}

} // namespace
} // namespace dormelo
