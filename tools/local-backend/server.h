// The HTTP side: the routes of the PocketBase REST API that the desktop tool uses.
#pragma once

#include "store.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace dormelo::backend {

class Outbox;

struct ServerOptions {
    std::chrono::seconds tokenTtl{604800};
    std::filesystem::path outboxDir;
    std::optional<std::pair<std::string, std::string>> tls; // certificate and key files
    bool logRequests = false; // one line "request METHOD PATH STATUS" on stdout per answered request
};

class Server {
public:
    Server(Store& store, ServerOptions options);
    // Routes through `http`, which the caller feeds with requests itself (a fuzzer does so without
    // a socket); mails link to baseUrl. TLS options do not apply.
    Server(Store& store, ServerOptions options, std::unique_ptr<httplib::Server> http, std::string baseUrl);
    ~Server();

    // Binds 127.0.0.1:port (0 picks a free one) and returns the port.
    [[nodiscard]] int bind(int port);
    [[nodiscard]] std::string baseUrl() const { return m_baseUrl; }
    // Serves until stop() or the end of the process.
    bool run();
    // Ends run() from another thread; before run() has begun listening it does nothing.
    void stop();

private:
    using Handler = void (Server::*)(const httplib::Request&, httplib::Response&);
    void route();

    void health(const httplib::Request& request, httplib::Response& response);
    void authWithPassword(const httplib::Request& request, httplib::Response& response);
    void authRefresh(const httplib::Request& request, httplib::Response& response);
    void requestVerification(const httplib::Request& request, httplib::Response& response);
    void confirmVerification(const httplib::Request& request, httplib::Response& response);
    void requestPasswordReset(const httplib::Request& request, httplib::Response& response);
    void confirmPasswordReset(const httplib::Request& request, httplib::Response& response);
    void createRecord(const httplib::Request& request, httplib::Response& response);
    void viewRecord(const httplib::Request& request, httplib::Response& response);
    void updateRecord(const httplib::Request& request, httplib::Response& response);
    void downloadFile(const httplib::Request& request, httplib::Response& response);

    [[nodiscard]] std::optional<User> authenticate(const httplib::Request& request);
    [[nodiscard]] std::string authToken(const User& user);
    [[nodiscard]] std::string emailToken(const User& user, const std::string& type, std::chrono::seconds ttl);
    [[nodiscard]] std::optional<User> userOfEmailToken(const std::string& token, const std::string& type,
                                                       bool& collectionMismatch);
    // False when a mail of this kind went to the address within the last two minutes.
    [[nodiscard]] bool mayMail(const std::string& kind, const std::string& email);

    Store& m_store;
    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Outbox> m_outbox;
    std::string m_baseUrl;
    std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> m_lastMail;
};

} // namespace dormelo::backend
