// The records of the users collection (and reading the sponsors').
#include "crypto.h"
#include "routes_common.h"
#include "server.h"

#include <httplib.h>

namespace dormelo::backend {
namespace {

// Text fields a record body may set; null clears, other types are refused.
void applyText(const Json& body, const char* field, std::string& target, Json& errors) {
    // A missing field leaves the target as it was, so an update changes only the fields it names.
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
    // The string_view is needed because comparing two char pointers with == would compare
    // addresses, not text.
    const std::size_t max = std::string_view(field) == "publicKey" ? kPublicKeyMax : kTextMax;
    if (value.size() > max) {
        errors[field] =
            fieldError("validation_max_text_constraint",
                       "Must be no more than " + std::to_string(max) + " character(s).", {{"max", max}});
        return;
    }
    target = value;
}

// Collects errors and carries on, so one answer can list several fields. Valid fields are already
// written to user by then; callers must therefore check errors before they store it.
void applyProfile(const Json& body, User& user, Json& errors) {
    // Pairs each JSON key with the member it sets. The keys are what clients send and differ from
    // the member names in places, such as tos_agreed_at.
    for (const auto& [field, target] :
         {std::pair{"name", &user.name}, std::pair{"address", &user.address},
          std::pair{"jobTitle", &user.jobTitle}, std::pair{"publicKey", &user.publicKey},
          std::pair{"tos_agreed_at", &user.tosAgreedAt},
          std::pair{"processing_contract_agreed_at", &user.processingContractAgreedAt}}) {
        applyText(body, field, *target, errors);
    }
    if (const auto it = body.find("emailVisibility"); it != body.end()) {
        // Unlike the text fields, null is refused here.
        if (it->is_boolean()) {
            user.emailVisibility = it->get<bool>();
        } else {
            errors["emailVisibility"] = invalidValue();
        }
    }
}

// Fields that only a superuser may change.
void refuseManaged(const Json& body, const User& user, Json& errors) {
    // Sending the current value back is accepted, so a client may return a record it has read. On
    // creation the comparison is with the values of the freshly made user.
    if (const auto it = body.find("verified"); it != body.end() && *it != Json(user.verified)) {
        errors["verified"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    if (const auto it = body.find("sponsored_by"); it != body.end() && *it != Json(user.sponsoredBy)) {
        errors["sponsored_by"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
}

} // namespace

// Runs under the store's mutex, which route() takes, so no other request can claim the same
// address between the lookup and the insert.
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
    // Keeps three cases apart: missing or null gives an empty string, a string gives itself, and
    // any other type gives nullopt, which is reported as an invalid value.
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
    // A confirmation of the wrong type counts as a mismatch. When the password itself has the
    // wrong type there is nothing to compare with, and only the confirmation's type matters.
    if (!confirm || (password && *confirm != *password)) {
        errors["passwordConfirm"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    if (!errors.empty()) {
        return sendError(response, 400, "Failed to create record.", errors);
    }

    const auto email = text("email");
    // Made even when the address is missing or wrong, so that the profile checks below can add
    // their errors to the same answer. It is stored only if errors stays empty. password has a
    // value here, because nullopt has already led to the refusal above.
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
    // Sponsors can be read without signing in.
    if (collection == Collection::sponsors) {
        const auto sponsor = m_store.sponsorById(id);
        return sponsor ? sendJson(response, 200, sponsor->toRecord()) : sendError(response, 404, kNotFound);
    }
    const auto caller = authenticate(request);
    // Users can read only their own record. Guests and callers asking for another id get the same
    // 404, so the answer doesn't tell whether that id exists.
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
    // All changes go into this copy. A refused request returns before updateUser, so nothing of it
    // reaches the store, not even the fields that were valid.
    User user = *caller;
    Json errors = Json::object();
    // The address can't be changed here, but repeating the current one is accepted.
    if (const auto it = body->find("email"); it != body->end() && *it != Json(user.email)) {
        errors["email"] = fieldError("validation_values_mismatch", "Values don't match.");
    }
    // The key alone starts a password change. A null password is read as an empty string and then
    // refused as blank.
    if (body->contains("password")) {
        const auto field = [&](const char* name) {
            const auto it = body->find(name);
            return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string password = field("password");
        // The three checks run independently, so one answer can name the old password, the new one
        // and the confirmation.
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
            // tokenKey is part of the key that signs this user's tokens. A new one ends every
            // sign-in token and mailed token issued before, including the one used for this
            // request, so the client has to sign in again.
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

} // namespace dormelo::backend
