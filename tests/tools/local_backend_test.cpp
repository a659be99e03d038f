// The local backend over real HTTP: each endpoint's answer and its main refusals.
#include "support/local_backend.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <thread>

using dormelo::test::LocalBackend;
using Json = nlohmann::json;

namespace {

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
    if (!token.empty()) {
        headers.emplace("Authorization", token);
    }
    const httplib::Result result = method == "GET"     ? client.Get(path, headers)
                                   : method == "PATCH" ? client.Patch(path, headers, body, "application/json")
                                                       : client.Post(path, headers, body, "application/json");
    if (!result) {
        return {};
    }
    Answer answer{result->status, Json(), result->get_header_value("Content-Type"), result->body};
    answer.body = Json::parse(result->body, nullptr, false);
    return answer;
}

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

    std::string login(const std::string& email, const std::string& password) {
        const auto answer = send(url(), "POST", "/api/collections/users/auth-with-password",
                                 Json{{"identity", email}, {"password", password}}.dump());
        EXPECT_EQ(answer.status, 200) << answer.raw;
        return answer.body.value("token", "");
    }

    LocalBackend m_backend;
};

TEST_F(LocalBackendTest, RegistersSignsInAndReadsTheOwnRecord) {
    const auto created =
        send(url(), "POST", "/api/collections/users/records", registration("neu@praxis.de").dump());
    ASSERT_EQ(created.status, 200) << created.raw;
    const std::string id = created.body["id"];
    EXPECT_EQ(id.size(), 15u);
    EXPECT_FALSE(created.body.contains("email")) << "a guest does not see a hidden e-mail";
    EXPECT_FALSE(created.body.contains("password"));
    EXPECT_EQ(created.body["verified"], false);

    const std::string token = login("neu@praxis.de", "geheim123");
    const auto own = send(url(), "GET", "/api/collections/users/records/" + id, {}, token);
    ASSERT_EQ(own.status, 200) << own.raw;
    EXPECT_EQ(own.body["email"], "neu@praxis.de");
    EXPECT_EQ(own.body["jobTitle"], "Arzt*in");
    EXPECT_EQ(own.body["collectionName"], "users");
    EXPECT_TRUE(own.body["created"].get<std::string>().ends_with("Z"));
}

} // namespace
