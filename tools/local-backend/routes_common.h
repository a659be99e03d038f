// What the routes share: the error shape of the answers, the field errors and the reading of
// request bodies. Only the server's own files include this.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace dormelo::backend {

using Json = nlohmann::json;

inline constexpr std::size_t kPayloadLimit = 1024 * 1024;
inline constexpr std::chrono::seconds kVerificationTtl{259200};
inline constexpr std::chrono::seconds kPasswordResetTtl{1800};
inline constexpr std::size_t kPasswordMin = 8;
inline constexpr std::size_t kPasswordMax = 71;
inline constexpr std::size_t kTextMax = 5000;
inline constexpr std::size_t kPublicKeyMax = 100000;

inline constexpr std::string_view kLoadFailed = "An error occurred while loading the submitted data.";
inline constexpr std::string_view kValidationFailed =
    "An error occurred while validating the submitted data.";
inline constexpr std::string_view kNotFound = "The requested resource wasn't found.";
inline constexpr std::string_view kNoAuthCollection = "Missing or invalid auth collection context.";
inline constexpr std::string_view kSuperusersOnly = "Only superusers can perform this action.";

enum class Collection { none, users, sponsors };

Collection collectionOf(const std::string& idOrName);
std::string defaultMessage(int status);

void sendJson(httplib::Response& response, int status, const Json& body);
void sendError(httplib::Response& response, int status, std::string_view message, Json data = Json::object());
void sendNoContent(httplib::Response& response);

Json fieldError(std::string_view code, std::string_view message, Json params = nullptr);
Json required();
Json invalidValue();
Json invalidToken();
// Null when the password's length is fine.
Json passwordLengthError(const std::string& password);

// A body is a JSON object, or nothing at all.
std::optional<Json> parseBody(const httplib::Request& request);
// The fields of an action form (sign-in, e-mails): each must be a string when present.
std::optional<std::map<std::string, std::string>> readForm(const httplib::Request& request,
                                                           std::initializer_list<const char*> fields);
bool isEmail(const std::string& text);
// The form of the requests for an e-mail to a user: the users collection and one address, which
// must look like one. Otherwise the refusal is answered and nothing returned.
std::optional<std::string> readEmailForm(const httplib::Request& request, httplib::Response& response);

std::int64_t unixNow();

} // namespace dormelo::backend
