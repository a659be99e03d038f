// Signing in and renewing the session token.
#include "crypto.h"
#include "routes_common.h"
#include "server.h"

#include <httplib.h>

namespace dormelo::backend {

// Checks run from the outside in: the collection, the form, then both fields together, so one
// answer can report errors for identity and password at once. The store is asked only after all of
// them pass.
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
    // Both causes share one answer. The user has to be tested as well, because without one the
    // comparison ran against the dummy hash.
    if (!user || !matches) {
        return sendError(response, 400, "Failed to authenticate.");
    }
    sendJson(response, 200, {{"record", user->toRecord(true)}, {"token", authToken(*user)}});
}

// Trades a valid token for a new one without asking for the password. The answer has the same
// shape as that of authWithPassword.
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

} // namespace dormelo::backend
