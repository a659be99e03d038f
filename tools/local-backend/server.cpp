#include "server.h"

#include "crypto.h"
#include "outbox.h"

#include <httplib.h>
#include <iostream>
#include <regex>

namespace dormelo::backend {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kPayloadLimit = 1024 * 1024;
constexpr std::chrono::seconds kVerificationTtl{259200};
constexpr std::chrono::seconds kPasswordResetTtl{1800};
constexpr std::size_t kPasswordMin = 8;
constexpr std::size_t kPasswordMax = 71;
constexpr std::size_t kTextMax = 5000;
constexpr std::size_t kPublicKeyMax = 100000;

constexpr std::string_view kLoadFailed = "An error occurred while loading the submitted data.";
constexpr std::string_view kValidationFailed = "An error occurred while validating the submitted data.";
constexpr std::string_view kNotFound = "The requested resource wasn't found.";
constexpr std::string_view kNoAuthCollection = "Missing or invalid auth collection context.";
constexpr std::string_view kSuperusersOnly = "Only superusers can perform this action.";

enum class Collection { none, users, sponsors };

Collection collectionOf(const std::string& idOrName) {
    if (idOrName == kUsersName || idOrName == kUsersId) {
        return Collection::users;
    }
    if (idOrName == kSponsorsName || idOrName == kSponsorsId) {
        return Collection::sponsors;
    }
    return Collection::none;
}

std::string defaultMessage(int status) {
    switch (status) {
    case 401:
        return "Missing or invalid authentication.";
    case 403:
        return "You are not allowed to perform this request.";
    case 404:
        return std::string(kNotFound);
    case 405:
        return "Method not allowed.";
    case 413:
        return "Request entity too large.";
    case 429:
        return "Too Many Requests.";
    default:
        return "Something went wrong while processing your request.";
    }
}

void sendJson(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& response, int status, std::string_view message,
               Json data = Json::object()) {
    nlohmann::ordered_json body;
    body["data"] = std::move(data);
    body["message"] = message;
    body["status"] = status;
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void sendNoContent(httplib::Response& response) {
    response.status = 204;
    response.body.clear();
}

Json fieldError(std::string_view code, std::string_view message, Json params = nullptr) {
    Json error = {{"code", code}, {"message", message}};
    if (!params.is_null()) {
        error["params"] = std::move(params);
    }
    return error;
}

Json required() {
    return fieldError("validation_required", "Cannot be blank.");
}

Json invalidValue() {
    return fieldError("validation_invalid_value", "Invalid value.");
}

Json invalidToken() {
    return fieldError("validation_invalid_token", "Invalid or expired token.");
}

// A body is a JSON object, or nothing at all.
std::optional<Json> parseBody(const httplib::Request& request) {
    if (request.body.empty()) {
        return Json::object();
    }
    auto body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        return std::nullopt;
    }
    return body;
}

// The fields of an action form (sign-in, e-mails): each must be a string when present.
std::optional<std::map<std::string, std::string>> readForm(const httplib::Request& request,
                                                           std::initializer_list<const char*> fields) {
    const auto body = parseBody(request);
    if (!body) {
        return std::nullopt;
    }
    std::map<std::string, std::string> form;
    for (const char* field : fields) {
        const auto it = body->find(field);
        if (it == body->end() || it->is_null()) {
            form[field] = "";
        } else if (it->is_string()) {
            form[field] = it->get<std::string>();
        } else {
            return std::nullopt;
        }
    }
    return form;
}

bool isEmail(const std::string& text) {
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s.]+$)");
    return text.size() <= 255 && std::regex_match(text, pattern);
}

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Json passwordLengthError(const std::string& password) {
    if (password.empty()) {
        return required();
    }
    if (password.size() < kPasswordMin) {
        return fieldError("validation_min_text_constraint", "Must be at least 8 character(s).", {{"min", 8}});
    }
    if (password.size() > kPasswordMax) {
        return fieldError("validation_max_text_constraint", "Must be no more than 71 character(s).",
                          {{"max", 71}});
    }
    return nullptr;
}

// Text fields a record body may set; null clears, other types are refused.
void applyText(const Json& body, const char* field, std::string& target, Json& errors) {
    const auto it = body.find(field);
    if (it == body.end()) {
        return;
    }
    if (it->is_null()) {
        target.clear();
        return;
    }
    if (!it->is_string()) {
        errors[field] = invalidValue();
        return;
    }
    const auto value = it->get<std::string>();
    const std::size_t max = std::string_view(field) == "publicKey" ? kPublicKeyMax : kTextMax;
    if (value.size() > max) {
        errors[field] =
            fieldError("validation_max_text_constraint",
                       "Must be no more than " + std::to_string(max) + " character(s).", {{"max", max}});
        return;
    }
    target = value;
}

void applyProfile(const Json& body, User& user, Json& errors) {
    for (const auto& [field, target] :
         {std::pair{"name", &user.name}, std::pair{"address", &user.address},
          std::pair{"jobTitle", &user.jobTitle}, std::pair{"publicKey", &user.publicKey},
          std::pair{"tos_agreed_at", &user.tosAgreedAt},
          std::pair{"processing_contract_agreed_at", &user.processingContractAgreedAt}}) {
        applyText(body, field, *target, errors);
    }
    if (const auto it = body.find("emailVisibility"); it != body.end()) {
        if (it->is_boolean()) {
            user.emailVisibility = it->get<bool>();
        } else {
            errors["emailVisibility"] = invalidValue();
        }
    }
}

// Fields that only a superuser may change.
void refuseManaged(const Json& body, const User& user, Json& errors) {
    if (const auto it = body.find("verified"); it != body.end() && *it != Json(user.verified)) {
        errors["verified"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    if (const auto it = body.find("sponsored_by"); it != body.end() && *it != Json(user.sponsoredBy)) {
        errors["sponsored_by"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
}

} // namespace

Server::Server(Store& store, ServerOptions options)
    : m_store(store)
    , m_options(std::move(options)) {
    if (m_options.tls) {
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

void Server::route() {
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
            httplib::Request withBody = request;
            if (request.has_header("Content-Length") ||
                request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
                std::string body;
                const bool complete = reader([&body](const char* data, std::size_t length) {
                    body.append(data, length);
                    return true;
                });
                if (!complete) {
                    const int status = response.status >= 400 ? response.status : 400;
                    return sendError(response, status, status == 400 ? kLoadFailed : defaultMessage(status));
                }
                withBody.body = std::move(body);
            }
            const std::lock_guard lock(m_store.mutex());
            (this->*handler)(withBody, response);
        };
    };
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
        if (response.body.empty()) {
            sendError(response, response.status, defaultMessage(response.status));
        }
    });
    m_http->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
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

std::string Server::authToken(const User& user) {
    const Json claims = {{"id", user.id},
                         {"type", "auth"},
                         {"collectionId", kUsersId},
                         {"exp", unixNow() + m_options.tokenTtl.count()},
                         {"refreshable", true}};
    return signToken(claims, user.tokenKey + m_store.secret("authToken"));
}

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
    if (header.starts_with("Bearer ")) {
        header.erase(0, 7);
    }
    // Anything but a valid, current token of this collection leaves the caller a guest.
    const auto token = readToken(header);
    if (!token) {
        return std::nullopt;
    }
    const Json& claims = token->claims;
    if (claims.value("type", Json()) != "auth" || claims.value("collectionId", Json()) != kUsersId ||
        !claims.value("id", Json()).is_string() || !claims.value("exp", Json()).is_number() ||
        claims["exp"].get<double>() <= static_cast<double>(unixNow())) {
        return std::nullopt;
    }
    auto user = m_store.userById(claims["id"].get<std::string>());
    if (!user || !signatureMatches(*token, user->tokenKey + m_store.secret("authToken"))) {
        return std::nullopt;
    }
    return user;
}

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
    if (!user || !signatureMatches(*token, user->tokenKey + m_store.secret(type + "Token")) ||
        claims["email"] != user->email) {
        return std::nullopt;
    }
    if (claims.value("collectionId", Json()) != kUsersId) {
        collectionMismatch = true;
        return std::nullopt;
    }
    return user;
}

bool Server::mayMail(const std::string& kind, const std::string& email) {
    const auto now = std::chrono::steady_clock::now();
    const auto key = std::pair{kind, email};
    const auto it = m_lastMail.find(key);
    if (it != m_lastMail.end() && now - it->second < std::chrono::minutes(2)) {
        return false;
    }
    m_lastMail[key] = now;
    return true;
}

void Server::authWithPassword(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        return sendError(response, 404, kNoAuthCollection);
    }
    const auto form = readForm(request, {"identity", "password"});
    if (!form) {
        return sendError(response, 400, kLoadFailed);
    }
    Json errors = Json::object();
    for (const char* field : {"identity", "password"}) {
        if (form->at(field).empty()) {
            errors[field] = required();
        } else if (form->at(field).size() > 255) {
            errors[field] =
                fieldError("validation_length_out_of_range", "The length must be between 1 and 255.");
        }
    }
    if (!errors.empty()) {
        return sendError(response, 400, kValidationFailed, errors);
    }
    const auto user = m_store.userByEmail(form->at("identity"));
    // An unknown address costs as much as a wrong password, so timing tells nothing.
    static const std::string dummyHash = hashPassword(randomId(20));
    const bool matches = verifyPassword(form->at("password"), user ? user->passwordHash : dummyHash);
    if (!user || !matches) {
        return sendError(response, 400, "Failed to authenticate.");
    }
    sendJson(response, 200, {{"record", user->toRecord(true)}, {"token", authToken(*user)}});
}

void Server::authRefresh(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        return sendError(response, 404, kNoAuthCollection);
    }
    const auto user = authenticate(request);
    if (!user) {
        return sendError(response, 401, "The request requires valid record authorization token.");
    }
    sendJson(response, 200, {{"record", user->toRecord(true)}, {"token", authToken(*user)}});
}

void Server::requestVerification(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        return sendError(response, 404, kNoAuthCollection);
    }
    const auto form = readForm(request, {"email"});
    if (!form) {
        return sendError(response, 400, kLoadFailed);
    }
    const std::string& email = form->at("email");
    if (email.empty() || !isEmail(email)) {
        return sendError(
            response, 400, kValidationFailed,
            {{"email", email.empty() ? required()
                                     : fieldError("validation_is_email", "Must be a valid email address.")}});
    }
    // Unknown and verified addresses get the same answer, so nobody learns which accounts exist.
    const auto user = m_store.userByEmail(email);
    if (user && !user->verified && mayMail("verification", user->email)) {
        m_outbox->send(user->email, "verification", emailToken(*user, "verification", kVerificationTtl));
    }
    sendNoContent(response);
}

void Server::confirmVerification(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        return sendError(response, 404, kNoAuthCollection);
    }
    const auto form = readForm(request, {"token"});
    if (!form) {
        return sendError(response, 400, kLoadFailed);
    }
    if (form->at("token").empty()) {
        return sendError(response, 400, kValidationFailed, {{"token", required()}});
    }
    bool mismatch = false;
    auto user = userOfEmailToken(form->at("token"), "verification", mismatch);
    if (!user) {
        return sendError(
            response, 400, kValidationFailed,
            {{"token", mismatch ? fieldError("validation_token_collection_mismatch",
                                             "The provided token is for different auth collection.")
                                : invalidToken()}});
    }
    if (!user->verified) {
        user->verified = true;
        user->updated = nowText();
        m_store.updateUser(*user);
    }
    sendNoContent(response);
}

void Server::requestPasswordReset(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        return sendError(response, 404, kNoAuthCollection);
    }
    const auto form = readForm(request, {"email"});
    if (!form) {
        return sendError(response, 400, kLoadFailed);
    }
    const std::string& email = form->at("email");
    if (email.empty() || !isEmail(email)) {
        return sendError(
            response, 400, kValidationFailed,
            {{"email", email.empty() ? required()
                                     : fieldError("validation_is_email", "Must be a valid email address.")}});
    }
    const auto user = m_store.userByEmail(email);
    if (user && mayMail("password-reset", user->email)) {
        m_outbox->send(user->email, "password-reset", emailToken(*user, "passwordReset", kPasswordResetTtl));
    }
    sendNoContent(response);
}

void Server::confirmPasswordReset(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        return sendError(response, 404, kNoAuthCollection);
    }
    const auto form = readForm(request, {"token", "password", "passwordConfirm"});
    if (!form) {
        return sendError(response, 400, kLoadFailed);
    }
    Json errors = Json::object();
    bool mismatch = false;
    auto user = form->at("token").empty() ? std::nullopt
                                          : userOfEmailToken(form->at("token"), "passwordReset", mismatch);
    if (form->at("token").empty()) {
        errors["token"] = required();
    } else if (!user) {
        errors["token"] = invalidToken();
    }
    const std::string& password = form->at("password");
    if (password.empty()) {
        errors["password"] = required();
    } else if (password.size() < kPasswordMin || password.size() > kPasswordMax) {
        errors["password"] =
            fieldError("validation_length_out_of_range", "The length must be between 8 and 71.");
    }
    if (form->at("passwordConfirm") != password) {
        errors["passwordConfirm"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    if (!errors.empty()) {
        return sendError(response, 400, kValidationFailed, errors);
    }
    user->passwordHash = hashPassword(password);
    user->tokenKey = randomId(50); // ends every session of the old password
    user->verified = true;
    user->updated = nowText();
    m_store.updateUser(*user);
    sendNoContent(response);
}

void Server::createRecord(const httplib::Request& request, httplib::Response& response) {
    const Collection collection = collectionOf(request.matches[1]);
    if (collection == Collection::none) {
        return sendError(response, 404, "Missing collection context.");
    }
    if (collection == Collection::sponsors) {
        return sendError(response, 403, kSuperusersOnly);
    }
    const auto body = parseBody(request);
    if (!body) {
        return sendError(response, 400, kLoadFailed);
    }
    const auto text = [&](const char* field) -> std::optional<std::string> {
        const auto it = body->find(field);
        if (it == body->end() || it->is_null()) {
            return std::string();
        }
        return it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };

    // The password checks come first; their failure hides the other fields' errors.
    Json errors = Json::object();
    const auto password = text("password");
    const auto confirm = text("passwordConfirm");
    if (!password) {
        errors["password"] = invalidValue();
    } else if (const Json error = passwordLengthError(*password); !error.is_null()) {
        errors["password"] = error;
    }
    if (!confirm || (password && *confirm != *password)) {
        errors["passwordConfirm"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    if (!errors.empty()) {
        return sendError(response, 400, "Failed to create record.", errors);
    }

    const auto email = text("email");
    User user = makeUser(email.value_or(""), *password);
    if (!email) {
        errors["email"] = invalidValue();
    } else if (email->empty()) {
        errors["email"] = required();
    } else if (!isEmail(*email)) {
        errors["email"] = fieldError("validation_is_email", "Must be a valid email address.");
    } else if (m_store.userByEmail(*email)) {
        errors["email"] = fieldError("validation_not_unique", "Value must be unique.");
    }
    applyProfile(*body, user, errors);
    refuseManaged(*body, user, errors);
    if (!errors.empty()) {
        return sendError(response, 400, "Failed to create record.", errors);
    }
    m_store.insertUser(user);
    // A guest sees the new record's e-mail only when it is visible to everyone.
    sendJson(response, 200, user.toRecord(false));
}

void Server::viewRecord(const httplib::Request& request, httplib::Response& response) {
    const Collection collection = collectionOf(request.matches[1]);
    const std::string id = request.matches[2];
    if (collection == Collection::none) {
        return sendError(response, 404, "Missing collection context.");
    }
    if (collection == Collection::sponsors) {
        const auto sponsor = m_store.sponsorById(id);
        return sponsor ? sendJson(response, 200, sponsor->toRecord()) : sendError(response, 404, kNotFound);
    }
    const auto caller = authenticate(request);
    if (!caller || caller->id != id) {
        return sendError(response, 404, kNotFound);
    }
    sendJson(response, 200, caller->toRecord(true));
}

void Server::updateRecord(const httplib::Request& request, httplib::Response& response) {
    const Collection collection = collectionOf(request.matches[1]);
    if (collection == Collection::none) {
        return sendError(response, 404, "Missing collection context.");
    }
    if (collection == Collection::sponsors) {
        return sendError(response, 403, kSuperusersOnly);
    }
    auto caller = authenticate(request);
    if (!caller || caller->id != request.matches[2]) {
        return sendError(response, 404, kNotFound);
    }
    const auto body = parseBody(request);
    if (!body) {
        return sendError(response, 400, kLoadFailed);
    }
    User user = *caller;
    Json errors = Json::object();
    if (const auto it = body->find("email"); it != body->end() && *it != Json(user.email)) {
        errors["email"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    if (body->contains("password")) {
        const auto field = [&](const char* name) {
            const auto it = body->find(name);
            return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string password = field("password");
        if (!verifyPassword(field("oldPassword"), user.passwordHash)) {
            errors["oldPassword"] =
                fieldError("validation_invalid_old_password", "Missing or invalid old password.");
        }
        if (const Json error = passwordLengthError(password); !error.is_null()) {
            errors["password"] = error;
        }
        if (field("passwordConfirm") != password) {
            errors["passwordConfirm"] = fieldError("validation_values_mismatch", "Values don't match.");
        }
        if (errors.empty()) {
            user.passwordHash = hashPassword(password);
            user.tokenKey = randomId(50);
        }
    }
    applyProfile(*body, user, errors);
    refuseManaged(*body, user, errors);
    if (!errors.empty()) {
        return sendError(response, 400, "Failed to update record.", errors);
    }
    user.updated = nowText();
    m_store.updateUser(user);
    sendJson(response, 200, user.toRecord(true));
}

void Server::downloadFile(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::sponsors) {
        return sendError(response, 404, kNotFound);
    }
    const auto file = m_store.file(kSponsorsId, request.matches[2].str(), request.matches[3].str());
    if (!file) {
        return sendError(response, 404, kNotFound);
    }
    response.status = 200;
    response.set_header("Cache-Control", "max-age=2592000, stale-while-revalidate=86400");
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; media-src 'self'; style-src 'unsafe-inline'; sandbox");
    response.set_content(std::string(file->content.begin(), file->content.end()), file->mimeType);
}

} // namespace dormelo::backend
