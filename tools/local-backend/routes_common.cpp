/*
 * Turns request bodies into checked values and results into JSON answers for the route handlers.
 * readForm builds on parseBody, and readEmailForm on both, adding the checks of collection and
 * address. The readers return nullopt for refused input and leave the answer to the caller, except
 * readEmailForm, which has already sent it. Field errors are plain JSON values that callers put
 * under the field's name in the data of sendError.
 */
#include "routes_common.h"

#include "store.h"

#include <httplib.h>
#include <regex>

namespace dormelo::backend {

// A collection may be addressed by name or by id; the match is exact, including case.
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
    // dump() throws on text that isn't valid UTF-8.
    response.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& response, int status, std::string_view message, Json data) {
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

Json fieldError(std::string_view code, std::string_view message, Json params) {
    Json error = {{"code", code}, {"message", message}};
    // params appears in the answer only when the caller passes some, such as {"max": 5000}.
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

std::optional<Json> parseBody(const httplib::Request& request) {
    // No body counts as an empty object, so requests without fields pass.
    if (request.body.empty()) {
        return Json::object();
    }
    // With false as the third argument, broken JSON gives a discarded value instead of an
    // exception. That value isn't an object either, so one check refuses syntax errors, arrays and
    // plain values.
    auto body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        return std::nullopt;
    }
    return body;
}

std::optional<std::map<std::string, std::string>> readForm(const httplib::Request& request,
                                                           std::initializer_list<const char*> fields) {
    const auto body = parseBody(request);
    if (!body) {
        return std::nullopt;
    }
    // On success the map has an entry for each requested field, empty when missing or null, so
    // callers can use at(). One field of another type refuses the whole form; extra keys are
    // ignored.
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
    // The length is tested first, which keeps overlong text away from the regex.
    return text.size() <= 255 && std::regex_match(text, pattern);
}

std::optional<std::string> readEmailForm(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::users) {
        sendError(response, 404, kNoAuthCollection);
        return std::nullopt;
    }
    const auto form = readForm(request, {"email"});
    if (!form) {
        sendError(response, 400, kLoadFailed);
        return std::nullopt;
    }
    const std::string& email = form->at("email");
    if (email.empty() || !isEmail(email)) {
        sendError(
            response, 400, kValidationFailed,
            {{"email", email.empty() ? required()
                                     : fieldError("validation_is_email", "Must be a valid email address.")}});
        return std::nullopt;
    }
    return email;
}

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Accepts 8 to 71 bytes. The numbers in the messages and params are written out, so they must
// change together with kPasswordMin and kPasswordMax.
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
    // Becomes a JSON null, which callers test with is_null().
    return nullptr;
}

} // namespace dormelo::backend
