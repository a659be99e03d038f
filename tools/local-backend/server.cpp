/*
 * Puts the store behind HTTP routes and issues and checks the tokens that identify users. Both
 * constructors register the routes, but the one without a base URL leaves the outbox unset until
 * bind() knows the address, so its order is constructor, bind(), run(). The route wrappers hold
 * the store's mutex while a member handler runs, and the helpers below take no lock of their own.
 * A token's signing key joins the user's tokenKey with a secret per token type, so checking one
 * means reading its claims, finding the user and only then comparing the signature.
 */
#include "server.h"

#include "crypto.h"
#include "outbox.h"
#include "routes_common.h"

#include <httplib.h>
#include <iostream>
#include <mutex>

namespace dormelo::backend {

Server::Server(Store& store, ServerOptions options)
    : m_store(store)
    , m_options(std::move(options)) {
    if (m_options.tls) {
        // SSLServer does not throw for unusable files but reports them through is_valid(), so the
        // check turns that into an exception before any route is set.
        auto tls =
            std::make_unique<httplib::SSLServer>(m_options.tls->first.c_str(), m_options.tls->second.c_str());
        if (!tls->is_valid()) {
            throw std::runtime_error("cannot load the TLS certificate or key");
        }
        m_http = std::move(tls);
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    m_http->set_payload_max_length(kPayloadLimit);
    route();
}

// m_outbox is declared before m_baseUrl and is therefore initialised first, from a baseUrl that
// has not been moved from yet. Swapping the two declarations in the class would hand the outbox an
// emptied string.
Server::Server(Store& store, ServerOptions options, std::unique_ptr<httplib::Server> http,
               std::string baseUrl)
    : m_store(store)
    , m_options(std::move(options))
    , m_http(std::move(http))
    , m_outbox(std::make_unique<Outbox>(m_options.outboxDir, baseUrl))
    , m_baseUrl(std::move(baseUrl)) {
    m_http->set_payload_max_length(kPayloadLimit);
    route();
}

// Defined here because the unique_ptr members need the complete httplib::Server and Outbox types,
// which the header only declares.
Server::~Server() = default;

int Server::bind(int port) {
    const int bound = port == 0 ? m_http->bind_to_any_port("127.0.0.1")
                                : (m_http->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    m_baseUrl = std::string(m_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(bound);
    m_outbox = std::make_unique<Outbox>(m_options.outboxDir, m_baseUrl);
    return bound;
}

bool Server::run() {
    return m_http->listen_after_bind();
}

void Server::stop() {
    m_http->stop();
}

void Server::route() {
    if (m_options.logRequests) {
        // Tests count what reached the server; the handler threads share stdout.
        m_http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            static std::mutex output;
            const std::lock_guard lock(output);
            std::cout << "request " << request.method << ' ' << request.path << ' ' << response.status
                      << std::endl;
        });
    }
    // The member pointer is captured by value because the lambda is called long after route() has
    // returned. The lock covers the whole handler, so requests use the store one at a time.
    const auto bindRoute = [this](Handler handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(m_store.mutex());
            (this->*handler)(request, response);
        };
    };
    // A POST without any body may come without Content-Length, which the library would refuse
    // before routing; such a request has an empty body, as it does for PocketBase.
    const auto bindReading = [this](Handler handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
            // The incoming request is const, so the body goes into a copy. Handlers then find it
            // in request.body, just as without a content reader.
            httplib::Request withBody = request;
            if (request.has_header("Content-Length") ||
                request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
                std::string body;
                const bool complete = reader([&body](const char* data, std::size_t length) {
                    body.append(data, length);
                    return true;
                });
                if (!complete) {
                    // Keeps an error status the library has already set while reading, such as 413
                    // for a body above kPayloadLimit. Without one the answer is 400.
                    const int status = response.status >= 400 ? response.status : 400;
                    return sendError(response, status, status == 400 ? kLoadFailed : defaultMessage(status));
                }
                withBody.body = std::move(body);
            }
            // Locked only after the whole body has arrived, so a slow sender does not hold up
            // other requests.
            const std::lock_guard lock(m_store.mutex());
            (this->*handler)(withBody, response);
        };
    };
    // [^/]+ matches exactly one path segment. "/api/collections/users/records/abc" therefore
    // matches the record routes with the groups "users" and "abc", but not the route that ends in
    // "/records".
    const std::string collection = "/api/collections/([^/]+)";
    m_http->Get("/api/health", bindRoute(&Server::health));
    m_http->Post(collection + "/auth-with-password", bindReading(&Server::authWithPassword));
    m_http->Post(collection + "/auth-refresh", bindReading(&Server::authRefresh));
    m_http->Post(collection + "/request-verification", bindReading(&Server::requestVerification));
    m_http->Post(collection + "/confirm-verification", bindReading(&Server::confirmVerification));
    m_http->Post(collection + "/request-password-reset", bindReading(&Server::requestPasswordReset));
    m_http->Post(collection + "/confirm-password-reset", bindReading(&Server::confirmPasswordReset));
    m_http->Post(collection + "/records", bindReading(&Server::createRecord));
    m_http->Get(collection + "/records/([^/]+)", bindRoute(&Server::viewRecord));
    m_http->Patch(collection + "/records/([^/]+)", bindReading(&Server::updateRecord));
    m_http->Get("/api/files/([^/]+)/([^/]+)/([^/]+)", bindRoute(&Server::downloadFile));

    // Unmatched routes, payload limits and parse failures still answer in the server's error shape.
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // The library calls this for error answers that handlers produced as well, and those
        // already have a body that must stay.
        if (response.body.empty()) {
            sendError(response, response.status, defaultMessage(response.status));
        }
    });
    m_http->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            // The details go to stderr and the client gets a fixed text. Rethrowing is the way to
            // reach the message in an exception_ptr, and the catch-all covers thrown types not
            // derived from std::exception.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::cerr << request.method << " " << request.path << ": " << e.what() << std::endl;
            } catch (...) {
                std::cerr << request.method << " " << request.path << ": unknown failure" << std::endl;
            }
            sendError(response, 400, "Something went wrong while processing your request.");
        });
}

void Server::health(const httplib::Request&, httplib::Response& response) {
    sendJson(response, 200, {{"message", "API is healthy."}, {"code", 200}, {"data", Json::object()}});
}

// Since tokenKey is part of the signing key, giving a user a new one invalidates all tokens issued
// to that user before. exp is an absolute time: issued at 1000000 with a lifetime of 604800, the
// token ends at 1604800.
std::string Server::authToken(const User& user) {
    const Json claims = {{"id", user.id},
                         {"type", "auth"},
                         {"collectionId", kUsersId},
                         {"exp", unixNow() + m_options.tokenTtl.count()},
                         {"refreshable", true}};
    return signToken(claims, user.tokenKey + m_store.secret("authToken"));
}

// The type is a claim and also selects the secret, so "verification" signs with the secret
// "verificationToken". A token of one type thus fails as another on both counts.
std::string Server::emailToken(const User& user, const std::string& type, std::chrono::seconds ttl) {
    const Json claims = {{"id", user.id},
                         {"type", type},
                         {"collectionId", kUsersId},
                         {"email", user.email},
                         {"exp", unixNow() + ttl.count()}};
    return signToken(claims, user.tokenKey + m_store.secret(type + "Token"));
}

std::optional<User> Server::authenticate(const httplib::Request& request) {
    std::string header = request.get_header_value("Authorization");
    // The token is accepted with or without this prefix, whose length is the 7 erased below.
    if (header.starts_with("Bearer ")) {
        header.erase(0, 7);
    }
    // Anything but a valid, current token of this collection leaves the caller a guest.
    const auto token = readToken(header);
    if (!token) {
        return std::nullopt;
    }
    const Json& claims = token->claims;
    // Nothing is verified yet, so a missing claim falls back to null and fails its comparison, and
    // types are tested before get() could throw. A token whose exp equals the current second has
    // already expired.
    if (claims.value("type", Json()) != "auth" || claims.value("collectionId", Json()) != kUsersId ||
        !claims.value("id", Json()).is_string() || !claims.value("exp", Json()).is_number() ||
        claims["exp"].get<double>() <= static_cast<double>(unixNow())) {
        return std::nullopt;
    }
    auto user = m_store.userById(claims["id"].get<std::string>());
    // The check has to wait until the user is loaded, because the key contains that user's
    // tokenKey. Until it succeeds the claims prove nothing.
    if (!user || !signatureMatches(*token, user->tokenKey + m_store.secret("authToken"))) {
        return std::nullopt;
    }
    return user;
}

// Like authenticate(), but for tokens sent by mail. collectionMismatch lets the caller tell a
// properly signed token of another collection from an invalid one, and it is reset first so that
// no earlier value remains.
std::optional<User> Server::userOfEmailToken(const std::string& text, const std::string& type,
                                             bool& collectionMismatch) {
    collectionMismatch = false;
    const auto token = readToken(text);
    if (!token) {
        return std::nullopt;
    }
    const Json& claims = token->claims;
    if (claims.value("type", Json()) != type || !claims.value("id", Json()).is_string() ||
        !claims.value("email", Json()).is_string() || !claims.value("exp", Json()).is_number() ||
        claims["exp"].get<double>() <= static_cast<double>(unixNow())) {
        return std::nullopt;
    }
    auto user = m_store.userById(claims["id"].get<std::string>());
    // Comparing the address makes a token useless once the user's e-mail address has changed.
    if (!user || !signatureMatches(*token, user->tokenKey + m_store.secret(type + "Token")) ||
        claims["email"] != user->email) {
        return std::nullopt;
    }
    // Tested last, so the flag is set only for a token that passed all other checks.
    if (claims.value("collectionId", Json()) != kUsersId) {
        collectionMismatch = true;
        return std::nullopt;
    }
    return user;
}

// Asking also reserves: a true result records the time, so call this only when the mail will
// really be sent. A refusal does not extend the wait. After a mail at 0:00 a request at 1:30 is
// refused and one at 2:00 passes. Each kind is counted separately, and the times are lost on
// restart.
bool Server::mayMail(const std::string& kind, const std::string& email) {
    // The steady clock keeps the two minutes right when the system time is changed.
    const auto now = std::chrono::steady_clock::now();
    const auto key = std::pair{kind, email};
    const auto it = m_lastMail.find(key);
    if (it != m_lastMail.end() && now - it->second < std::chrono::minutes(2)) {
        return false;
    }
    m_lastMail[key] = now;
    return true;
}

} // namespace dormelo::backend
