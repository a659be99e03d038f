// The local backend over real HTTP: each endpoint's answer and its main refusals.
#include "support/local_backend.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

using dormelo::test::LocalBackend;
using Json = nlohmann::json;

namespace {

// What came back for one request. A status of 0 means that no HTTP answer arrived at all; raw
// keeps the exact bytes for bodies that are not JSON, such as images.
struct Answer {
    int status = 0;
    Json body;
    std::string contentType;
    std::string raw;
};

// One request with the headers the desktop tool sends.
Answer send(const std::string& baseUrl, const std::string& method, const std::string& path,
            const std::string& body = {}, const std::string& token = {}) {
    httplib::Client client(baseUrl);
    client.enable_server_certificate_verification(false);
    httplib::Headers headers{{"Accept-Language", "en-US"}};
    // Without a token the header is left out rather than sent empty, which makes the request a
    // guest's.
    if (!token.empty()) {
        headers.emplace("Authorization", token);
    }
    // Any method other than GET and PATCH is sent as a POST, and a GET ignores the body.
    const httplib::Result result = method == "GET"     ? client.Get(path, headers)
                                   : method == "PATCH" ? client.Patch(path, headers, body, "application/json")
                                                       : client.Post(path, headers, body, "application/json");
    // A failed connection is reported as status 0 instead of an exception;
    // StoppedServerDoesNotAnswer relies on this.
    if (!result) {
        return {};
    }
    Answer answer{result->status, Json(), result->get_header_value("Content-Type"), result->body};
    // With exceptions turned off, an empty 204 body or image bytes give a discarded value instead
    // of throwing, so check the status before reading fields from body.
    answer.body = Json::parse(result->body, nullptr, false);
    return answer;
}

// A complete registration that the backend accepts as it stands. The two passwords match by
// default, so a case can spoil one thing and leave everything else valid.
Json registration(const std::string& email, const std::string& password = "geheim123",
                  const std::string& confirm = "geheim123") {
    return {{"email", email},
            {"name", "Dr. Test"},
            {"password", password},
            {"passwordConfirm", confirm},
            {"address", "Hauptstraße 1"},
            {"jobTitle", "Arzt*in"},
            {"tos_agreed_at", "2025-03-07 14:05:09Z"},
            {"processing_contract_agreed_at", "2025-03-07 14:05:09Z"}};
}

class LocalBackendTest : public ::testing::Test {
protected:
    std::string url() const { return m_backend.baseUrl().toStdString(); }

    // Signs in over HTTP and returns the token. The check is an EXPECT because ASSERT macros need
    // a function that returns void; after a refusal whose body has no token the result is an empty
    // string.
    std::string login(const std::string& email, const std::string& password) {
        const auto answer = send(url(), "POST", "/api/collections/users/auth-with-password",
                                 Json{{"identity", email}, {"password", password}}.dump());
        EXPECT_EQ(answer.status, 200) << answer.raw;
        return answer.body.value("token", "");
    }

    // GoogleTest builds a new fixture for each test, so every test has its own backend object and
    // can use the same addresses again.
    LocalBackend m_backend;
};

// Registers as a guest, then signs in and reads the same record as its owner. The two answers
// differ on purpose: the e-mail is missing from the first and present in the second.
TEST_F(LocalBackendTest, RegistersSignsInAndReadsTheOwnRecord) {
    const auto created =
        send(url(), "POST", "/api/collections/users/records", registration("neu@praxis.de").dump());
    // Fatal, because the id read next exists only in a successful answer.
    ASSERT_EQ(created.status, 200) << created.raw;
    const std::string id = created.body["id"];
    EXPECT_EQ(id.size(), 15u);
    EXPECT_FALSE(created.body.contains("email")) << "a guest does not see a hidden e-mail";
    EXPECT_FALSE(created.body.contains("password"));
    // The registration did not send this field, so the value is the backend's own default.
    EXPECT_EQ(created.body["verified"], false);

    const std::string token = login("neu@praxis.de", "geheim123");
    // Only the token makes this the owner's request; OnlyTheOwnerReadsAndChangesARecord shows that
    // the same read without one gets 404.
    const auto own = send(url(), "GET", "/api/collections/users/records/" + id, {}, token);
    ASSERT_EQ(own.status, 200) << own.raw;
    EXPECT_EQ(own.body["email"], "neu@praxis.de");
    EXPECT_EQ(own.body["jobTitle"], "Arzt*in");
    EXPECT_EQ(own.body["collectionName"], "users");
    EXPECT_TRUE(own.body["created"].get<std::string>().ends_with("Z"));
}

// Each case spoils one part of a valid registration and names the field and code that must be
// reported. The last two bodies are not a JSON object at all, so no field can be blamed.
TEST_F(LocalBackendTest, RefusesBadRegistrationsWithValidationErrors) {
    // Occupies the address that the first case sends again in capitals, which shows that
    // uniqueness ignores case.
    ASSERT_EQ(
        send(url(), "POST", "/api/collections/users/records", registration("taken@praxis.de").dump()).status,
        200);
    Json wrongType = registration("typ@praxis.de");
    wrongType["name"] = 123;
    Json selfVerified = registration("self@praxis.de");
    selfVerified["verified"] = true;
    Json noEmail = registration("");
    // Removes the key altogether, so that the case covers a missing e-mail and not an empty one.
    noEmail.erase("email");
    // The password "1234567" has 7 characters and is confirmed correctly, so the length rule alone
    // can refuse it. In the case after it the length is fine and only the last character of the
    // confirmation differs.
    const struct {
        const char* name;
        std::string body;
        const char* field; // empty: no field errors
        const char* code;
    } cases[] = {
        {"e-mail already in use", registration("TAKEN@praxis.de").dump(), "email", "validation_not_unique"},
        {"password too short", registration("kurz@praxis.de", "1234567", "1234567").dump(), "password",
         "validation_min_text_constraint"},
        {"confirmation differs", registration("x@praxis.de", "geheim123", "geheim124").dump(),
         "passwordConfirm", "validation_values_mismatch"},
        {"no e-mail", noEmail.dump(), "email", "validation_required"},
        {"not an e-mail", registration("keine-adresse").dump(), "email", "validation_is_email"},
        {"number for a text", wrongType.dump(), "name", "validation_invalid_value"},
        {"verified set by a guest", selfVerified.dump(), "verified", "validation_values_mismatch"},
        {"malformed JSON", R"({"email":)", "", ""},
        {"JSON list", "[1,2]", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = send(url(), "POST", "/api/collections/users/records", c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["status"], 400);
        // Fatal, since the lookups below need an object; the status and message alone would not
        // show which rule refused the request.
        ASSERT_TRUE(answer.body["data"].is_object()) << answer.raw;
        // Tests the first character, which is the terminating zero when the field name is empty.
        if (*c.field) {
            EXPECT_EQ(answer.body["data"][c.field]["code"], c.code) << answer.raw;
        } else {
            EXPECT_EQ(answer.body["data"], Json::object());
            EXPECT_EQ(answer.body["message"], "An error occurred while loading the submitted data.");
        }
    }
}

// A wrong password and an unknown identity must give the same status and message, so the answer
// does not tell whether an account exists. A missing password and one of the wrong type are
// refused with messages of their own.
TEST_F(LocalBackendTest, RefusesBadSignIns) {
    m_backend.createUser("arzt@praxis.de", "richtig123", true);
    const struct {
        const char* name;
        std::string path;
        std::string body;
        int status;
        const char* message;
    } cases[] = {
        {"wrong password", "/api/collections/users/auth-with-password",
         R"({"identity":"arzt@praxis.de","password":"falsch123"})", 400, "Failed to authenticate."},
        {"unknown identity", "/api/collections/users/auth-with-password",
         R"({"identity":"wer@praxis.de","password":"richtig123"})", 400, "Failed to authenticate."},
        {"missing password", "/api/collections/users/auth-with-password", R"({"identity":"arzt@praxis.de"})",
         400, "An error occurred while validating the submitted data."},
        {"password of the wrong type", "/api/collections/users/auth-with-password",
         R"({"identity":"arzt@praxis.de","password":12345678})", 400,
         "An error occurred while loading the submitted data."},
        {"not an auth collection", "/api/collections/sponsors/auth-with-password",
         R"({"identity":"arzt@praxis.de","password":"richtig123"})", 404,
         "Missing or invalid auth collection context."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = send(url(), "POST", c.path, c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body["message"], c.message) << answer.raw;
        EXPECT_FALSE(answer.body.contains("token"));
    }
    // The account was created in lower case. This sign-in also shows that the refusals above did
    // not stop the right password from working.
    EXPECT_FALSE(login("ARZT@praxis.de", "richtig123").empty()) << "e-mail addresses compare without case";
}

// Uses two accounts and the token of the first. A record the caller may not see is answered with
// 404, not 403, while forbidden changes to the own record get 400.
TEST_F(LocalBackendTest, OnlyTheOwnerReadsAndChangesARecord) {
    const QString ownId = m_backend.createUser("eins@praxis.de", "geheim123", true);
    const QString otherId = m_backend.createUser("zwei@praxis.de", "geheim123", true);
    const std::string token = login("eins@praxis.de", "geheim123");
    const std::string own = "/api/collections/users/records/" + ownId.toStdString();
    const std::string other = "/api/collections/users/records/" + otherId.toStdString();

    const auto updated = send(url(), "PATCH", own, R"({"publicKey":"c2NobMO8c3NlbA=="})", token);
    ASSERT_EQ(updated.status, 200) << updated.raw;
    EXPECT_EQ(updated.body["publicKey"], "c2NobMO8c3NlbA==");
    // A second request shows that the change was stored and not merely echoed in the answer to the
    // PATCH.
    EXPECT_EQ(send(url(), "GET", own, {}, token).body["publicKey"], "c2NobMO8c3NlbA==");

    // The forged token keeps its length and everything but its last two characters, so it is
    // nearly right and must still count as a guest's. The verified case also sends a name, and the
    // request is refused although only one of the two fields is named as the reason.
    const struct {
        const char* name;
        std::string method, path, body, token;
        int status;
    } refusals[] = {
        {"another user's record", "GET", other, {}, token, 404},
        {"changing another user's record", "PATCH", other, R"({"name":"X"})", token, 404},
        {"own record as a guest", "GET", own, {}, {}, 404},
        {"own record with a forged token", "GET", own, {}, token.substr(0, token.size() - 2) + "xx", 404},
        {"changing the verified state", "PATCH", own, R"({"verified":false,"name":"Y"})", token, 400},
        {"changing the sponsor", "PATCH", own, R"({"sponsored_by":"abcdefghijklmno"})", token, 400},
        {"changing the e-mail directly", "PATCH", own, R"({"email":"neu@praxis.de"})", token, 400},
        {"malformed body", "PATCH", own, R"({"name":)", token, 400},
        {"changing a sponsor", "PATCH", "/api/collections/sponsors/records/abcdefghijklmno", "{}", token,
         403},
        {"unknown collection", "GET", "/api/collections/patients/records/abcdefghijklmno", {}, token, 404},
        {"trailing slash", "GET", own + "/", {}, token, 404},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto answer = send(url(), c.method, c.path, c.body, c.token);
        EXPECT_EQ(answer.status, c.status) << answer.raw;
        EXPECT_EQ(answer.body["status"].is_null() ? c.status : answer.body["status"].get<int>(), c.status);
    }
    // Read after all refusals, to show that a refused PATCH left these three fields as they were
    // and did not apply them before answering with an error.
    const auto after = send(url(), "GET", own, {}, token).body;
    EXPECT_EQ(after["verified"], true);
    EXPECT_EQ(after["sponsored_by"], "");
    EXPECT_EQ(after["email"], "eins@praxis.de");
}

// The account is not verified, so the test also shows that signing in and refreshing do not depend
// on a confirmed address.
TEST_F(LocalBackendTest, RefreshIssuesANewTokenOnlyForAValidOne) {
    m_backend.createUser("arzt@praxis.de", "geheim123", false, "schluessel");
    const std::string token = login("arzt@praxis.de", "geheim123");
    const auto refreshed = send(url(), "POST", "/api/collections/users/auth-refresh", {}, token);
    ASSERT_EQ(refreshed.status, 200) << refreshed.raw;
    EXPECT_EQ(refreshed.body["record"]["publicKey"], "schluessel");
    EXPECT_EQ(refreshed.body["record"]["verified"], false);
    const std::string newToken = refreshed.body["token"];
    // Two dots separate the three parts of a JSON Web Token.
    EXPECT_EQ(std::count(newToken.begin(), newToken.end(), '.'), 2);
    // This is the first token again, not the new one: refreshing does not end it. It is accepted
    // both bare, as above, and behind "Bearer ".
    EXPECT_EQ(send(url(), "POST", "/api/collections/users/auth-refresh", {}, "Bearer " + token).status, 200);

    // The cases go from no token to a nearly valid one. The empty string makes send() leave out
    // the header, "kein.token" has too few parts, one character too many spoils the real token,
    // and "a.b.c" has the right number of parts but no usable content.
    for (const std::string& bad :
         {std::string(), std::string("kein.token"), token + "x", std::string("a.b.c")}) {
        SCOPED_TRACE(bad);
        const auto answer = send(url(), "POST", "/api/collections/users/auth-refresh", {}, bad);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.body["message"], "The request requires valid record authorization token.");
    }
}

// Follows the mail from the request to the confirmed address. The token is read from the backend's
// outbox by recipient and purpose, so no mail leaves the machine.
TEST_F(LocalBackendTest, VerificationMailConfirmsTheAddress) {
    const QString id = m_backend.createUser("neu@praxis.de", "geheim123", false);
    const std::string token = login("neu@praxis.de", "geheim123");
    const std::string request = R"({"email":"neu@praxis.de"})";
    EXPECT_EQ(send(url(), "POST", "/api/collections/users/request-verification", request).status, 204);
    const QString mailToken = m_backend.latestMailToken("neu@praxis.de", "verification");
    ASSERT_FALSE(mailToken.isEmpty());
    // Mails are told apart by purpose; a verification request must not bring a token that could
    // reset the password.
    EXPECT_TRUE(m_backend.latestMailToken("neu@praxis.de", "password-reset").isEmpty());

    const auto unknown =
        send(url(), "POST", "/api/collections/users/request-verification", R"({"email":"wer@praxis.de"})");
    EXPECT_EQ(unknown.status, 204) << "no hint whether an account exists";
    // The equal status hides from the caller what the outbox shows: no mail was written for the
    // unknown address.
    EXPECT_TRUE(m_backend.latestMailToken("wer@praxis.de", "verification").isEmpty());
    EXPECT_EQ(
        send(url(), "POST", "/api/collections/users/request-verification", R"({"email":"kaputt"})").status,
        400);

    // The sign-in token belongs to the same user and is still valid, so its purpose is what must
    // get it refused.
    const auto forged =
        send(url(), "POST", "/api/collections/users/confirm-verification", Json{{"token", token}}.dump());
    EXPECT_EQ(forged.status, 400) << "an auth token is no verification token";
    EXPECT_EQ(forged.body["data"]["token"]["code"], "validation_invalid_token");

    EXPECT_EQ(send(url(), "POST", "/api/collections/users/confirm-verification",
                   Json{{"token", mailToken.toStdString()}}.dump())
                  .status,
              204);
    // The token is from before the confirmation. It still opens the record, so verifying an
    // address does not end the session, unlike a password reset.
    EXPECT_EQ(
        send(url(), "GET", "/api/collections/users/records/" + id.toStdString(), {}, token).body["verified"],
        true);
}

// The order matters: the old session is opened before the reset, a refused attempt comes before
// the successful one, and the used token is tried again at the end.
TEST_F(LocalBackendTest, PasswordResetReplacesThePasswordAndEndsOldSessions) {
    m_backend.createUser("arzt@praxis.de", "altes-passwort", true);
    const std::string oldToken = login("arzt@praxis.de", "altes-passwort");
    EXPECT_EQ(
        send(url(), "POST", "/api/collections/users/request-password-reset", R"({"email":"arzt@praxis.de"})")
            .status,
        204);
    const std::string resetToken =
        m_backend.latestMailToken("arzt@praxis.de", "password-reset").toStdString();
    ASSERT_FALSE(resetToken.empty());
    // Exactly one file, so neither creating the account nor signing in wrote a mail of its own.
    EXPECT_TRUE(QDir(m_backend.outboxDir()).entryList(QDir::Files).size() == 1);

    const std::string confirm = "/api/collections/users/confirm-password-reset";
    // "neu" has 3 characters and differs from its confirmation, and both errors must come in one
    // answer. The same token succeeds next, so a refused attempt does not use it up.
    const auto mismatch =
        send(url(), "POST", confirm,
             Json{{"token", resetToken}, {"password", "neu"}, {"passwordConfirm", "anders"}}.dump());
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_EQ(mismatch.body["data"]["password"]["code"], "validation_length_out_of_range");
    EXPECT_EQ(mismatch.body["data"]["passwordConfirm"]["code"], "validation_values_mismatch");

    EXPECT_EQ(
        send(
            url(), "POST", confirm,
            Json{{"token", resetToken}, {"password", "neues-passwort"}, {"passwordConfirm", "neues-passwort"}}
                .dump())
            .status,
        204);
    // The token was valid until the reset; the new password alone ends the session, without
    // waiting for it to expire.
    EXPECT_EQ(send(url(), "POST", "/api/collections/users/auth-refresh", {}, oldToken).status, 401);
    EXPECT_EQ(send(url(), "POST", "/api/collections/users/auth-with-password",
                   R"({"identity":"arzt@praxis.de","password":"altes-passwort"})")
                  .status,
              400);
    EXPECT_FALSE(login("arzt@praxis.de", "neues-passwort").empty());
    // This password is long enough and confirmed correctly, which leaves the used token as the
    // reason for the refusal.
    EXPECT_EQ(
        send(
            url(), "POST", confirm,
            Json{{"token", resetToken}, {"password", "drittes-pw"}, {"passwordConfirm", "drittes-pw"}}.dump())
            .status,
        400)
        << "a reset token works once";
}

// Follows an image from a local file to its download: sponsor() stores it, the user's record names
// the sponsor, the sponsor's record names the file, and the file route serves it.
TEST_F(LocalBackendTest, SponsorImageIsServedWithItsType) {
    QTemporaryDir images;
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const struct {
        const char* format;
        const char* mime;
    } cases[] = {{"PNG", "image/png"}, {"JPEG", "image/jpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString email =
            QStringLiteral("sponsored-%1@praxis.de").arg(QString::fromLatin1(c.format).toLower());
        m_backend.createUser(email, "geheim123", true);
        // The space and the capitals are deliberate: the stored name must start with
        // "werbung_bild_", so the check below covers how the backend rewrites file names.
        const QString path = images.filePath(QStringLiteral("Werbung Bild.%1").arg(QLatin1String(c.format)));
        ASSERT_TRUE(image.save(path, c.format));
        m_backend.sponsor(email, path); // while the server runs

        const std::string token = login(email.toStdString(), "geheim123");
        // The refreshed record is used to learn the sponsor's id, which the test is not given by
        // sponsor().
        const auto refreshed = send(url(), "POST", "/api/collections/users/auth-refresh", {}, token);
        const std::string sponsorId = refreshed.body["record"]["sponsored_by"];
        ASSERT_EQ(sponsorId.size(), 15u);
        const auto sponsor = send(url(), "GET", "/api/collections/sponsors/records/" + sponsorId, {}, token);
        ASSERT_EQ(sponsor.status, 200) << sponsor.raw;
        const std::string file = sponsor.body["ad_img"];
        EXPECT_TRUE(file.starts_with("werbung_bild_")) << file;

        // Sent without a token, so images are open to guests. The path uses the collection's id;
        // the request for a missing file below uses its name.
        const auto download = send(url(), "GET",
                                   "/api/files/" + sponsor.body["collectionId"].get<std::string>() + "/" +
                                       sponsorId + "/" + file);
        EXPECT_EQ(download.status, 200);
        EXPECT_EQ(download.contentType, c.mime);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Compares every byte, so an image that was encoded again or cut short would fail even
        // with the right type.
        EXPECT_EQ(QByteArray::fromStdString(download.raw), original.readAll());
        EXPECT_EQ(send(url(), "GET", "/api/files/sponsors/" + sponsorId + "/anderes.png").status, 404);
    }
    // The PNG was saved in the first pass of the loop, so the unknown address is what makes this
    // throw, not a missing file.
    EXPECT_THROW(m_backend.sponsor("niemand@praxis.de", images.filePath("Werbung Bild.PNG")),
                 std::runtime_error);
}

// The failures here come from the size or the route and not from an endpoint's own checks, yet
// they must carry a JSON body like the others.
TEST_F(LocalBackendTest, OversizedBodiesAndUnknownRoutesGetErrorBodies) {
    // The body is 2 * 1024 * 1024 = 2097152 bytes and is not JSON either; 413 instead of 400 shows
    // that the size is what gets it refused.
    const auto huge =
        send(url(), "POST", "/api/collections/users/records", std::string(2 * 1024 * 1024, 'a'));
    EXPECT_EQ(huge.status, 413);
    EXPECT_EQ(huge.body["status"], 413);
    const auto unknown = send(url(), "GET", "/api/nirgends");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body["message"], "The requested resource wasn't found.");
    // A later request must still be served after the oversized one.
    EXPECT_EQ(send(url(), "GET", "/api/health").status, 200) << "the server survived";
}

// Qt sends a custom-verb POST without a body with no Content-Length header at all.
TEST_F(LocalBackendTest, PostWithoutContentLengthHasAnEmptyBody) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_backend.baseUrl() + "/api/collections/users/auth-refresh"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Goes through Qt's network classes instead of send(), because the point is how this client
    // frames a request without a body.
    QNetworkReply* reply = manager.sendCustomRequest(request, "POST");
    QEventLoop loop;
    // Connected before the loop starts; the reply makes progress only while the loop runs, so the
    // signal cannot be missed.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The 401 is the normal answer to a missing token, so the request got as far as the
    // authorization check.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    EXPECT_EQ(Json::parse(reply->readAll().toStdString())["message"],
              "The request requires valid record authorization token.");
    reply->deleteLater();
}

// Has its own backend because the token lifetime is set at construction. One token is used before
// and after it expires, so time is the only thing that changes between the two reads.
TEST(LocalBackendLifetime, ExpiredTokensCountAsGuests) {
    LocalBackend backend(dormelo::test::shortTokenTtl);
    const std::string url = backend.baseUrl().toStdString();
    const QString id = backend.createUser("arzt@praxis.de", "geheim123", true);
    const auto signedIn = send(url, "POST", "/api/collections/users/auth-with-password",
                               R"({"identity":"arzt@praxis.de","password":"geheim123"})");
    const std::string token = signedIn.body["token"];
    const std::string record = "/api/collections/users/records/" + id.toStdString();
    EXPECT_EQ(send(url, "GET", record, {}, token).status, 200);
    dormelo::test::waitOutShortTokens();
    // An expired token is not an error when reading: the caller becomes a guest and gets the
    // guest's 404. Refreshing needs a valid token and gives 401.
    EXPECT_EQ(send(url, "GET", record, {}, token).status, 404);
    EXPECT_EQ(send(url, "POST", "/api/collections/users/auth-refresh", {}, token).status, 401);
}

TEST(LocalBackendLifetime, StoppedServerDoesNotAnswer) {
    LocalBackend backend;
    // Copied before the stop, so that the last request goes to the address the server had while it
    // ran.
    const std::string url = backend.baseUrl().toStdString();
    EXPECT_EQ(send(url, "GET", "/api/health").status, 200);
    EXPECT_TRUE(backend.stop()) << "the server did not end on the stop request";
    // 0 is what send() returns when no answer came, so any HTTP status here would mean that
    // something still serves the port.
    EXPECT_EQ(send(url, "GET", "/api/health").status, 0);
}

// The demo database served over HTTPS with a certificate made for this test.
TEST(LocalBackendTls, DemoAccountOverHttps) {
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                            "-subj", "/CN=127.0.0.1", "-addext",
                                            "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert}),
              0);
    const QString db = dir.filePath("demo.sqlite");
    QProcess seed;
    seed.start(DORMELO_LOCAL_BACKEND_PATH, {"seed-demo", "--db", db});
    ASSERT_TRUE(seed.waitForFinished(30000));
    const QString seeded = QString::fromUtf8(seed.readAllStandardOutput());
    // The seeding command prints the account it made, and the test signs in with what it reads
    // there. Each group takes a run without spaces, the first the address and the second the
    // password.
    const auto credentials = QRegularExpression("demo account: (\\S+) / (\\S+)").match(seeded);
    ASSERT_TRUE(credentials.hasMatch()) << seeded.toStdString();

    QProcess server;
    server.start(DORMELO_LOCAL_BACKEND_PATH, {"serve", "--db", db, "--outbox", dir.filePath("outbox"),
                                              "--port", "0", "--tls", cert, key});
    // With port 0 the system picks the port, so the test has to wait for the line that names it
    // before it can connect.
    ASSERT_TRUE(server.waitForReadyRead(15000)) << server.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening on https://127.0.0.1:")) << line.toStdString();
    const std::string url = line.mid(QStringLiteral("listening on ").size()).toStdString();

    httplib::Client client(url);
    // Here, unlike in send(), the certificate is checked. It is self-signed, so it serves as its
    // own authority, and a server with another certificate would be refused.
    client.set_ca_cert_path(cert.toStdString());
    client.enable_server_certificate_verification(true);
    const auto answer = client.Post("/api/collections/users/auth-with-password",
                                    Json{{"identity", credentials.captured(1).toStdString()},
                                         {"password", credentials.captured(2).toStdString()}}
                                        .dump(),
                                    "application/json");
    // Fatal, because a result without an answer must not be dereferenced; the message then names
    // the connection or TLS error.
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    const Json signedIn = Json::parse(answer->body);
    EXPECT_EQ(signedIn["record"]["verified"], true);
    const std::string sponsorId = signedIn["record"]["sponsored_by"];
    // No token is sent with this request or the next, so both the sponsor's record and its image
    // are read as a guest.
    const auto sponsor = client.Get("/api/collections/sponsors/records/" + sponsorId);
    ASSERT_TRUE(sponsor);
    const std::string file = Json::parse(sponsor->body)["ad_img"];
    const auto image = client.Get("/api/files/sponsors/" + sponsorId + "/" + file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    // The type in the header is not enough: the bytes must also decode as a PNG.
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(image->body), "PNG").isNull());

    // The server is asked to end and given up to five seconds while the database and certificate
    // still exist; the temporary folder is declared first and therefore removed last.
    server.terminate();
    server.waitForFinished(5000);
}

} // namespace
