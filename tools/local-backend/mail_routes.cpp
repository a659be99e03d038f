// The e-mail actions: confirming an address and setting a new password by a mailed link.
#include "crypto.h"
#include "outbox.h"
#include "routes_common.h"
#include "server.h"

#include <httplib.h>

namespace dormelo::backend {

// When readEmailForm yields nothing, no answer is set here, since it was given the response to
// fill in itself.
void Server::requestVerification(const httplib::Request& request, httplib::Response& response) {
    const auto email = readEmailForm(request, response);
    if (!email) {
        return;
    }
    // Unknown and verified addresses get the same answer, so nobody learns which accounts exist.
    const auto user = m_store.userByEmail(*email);
    // mayMail comes last, so it is asked only for accounts that would really get a mail. Its
    // refusal isn't visible to the client either.
    if (user && !user->verified && mayMail("verification", user->email)) {
        m_outbox->send(user->email, "verification", emailToken(*user, "verification", kVerificationTtl));
    }
    sendNoContent(response);
}

// The token alone identifies the account, so the caller need not be signed in.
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
    // Set by userOfEmailToken to tell a token of another collection from an otherwise invalid one;
    // it matters only when no user comes back.
    bool mismatch = false;
    auto user = userOfEmailToken(form->at("token"), "verification", mismatch);
    if (!user) {
        return sendError(
            response, 400, kValidationFailed,
            {{"token", mismatch ? fieldError("validation_token_collection_mismatch",
                                             "The provided token is for different auth collection.")
                                : invalidToken()}});
    }
    // Opening the link again while its token is still accepted succeeds without another write, and
    // the updated time keeps its value.
    if (!user->verified) {
        user->verified = true;
        user->updated = nowText();
        m_store.updateUser(*user);
    }
    sendNoContent(response);
}

// Unlike requestVerification this doesn't ask whether the address is verified, because confirming
// the reset verifies it as well.
void Server::requestPasswordReset(const httplib::Request& request, httplib::Response& response) {
    const auto email = readEmailForm(request, response);
    if (!email) {
        return;
    }
    const auto user = m_store.userByEmail(*email);
    if (user && mayMail("password-reset", user->email)) {
        // The two spellings differ: "password-reset" names the mail, while "passwordReset" is the
        // token's purpose and must match what confirmPasswordReset looks for.
        m_outbox->send(user->email, "password-reset", emailToken(*user, "passwordReset", kPasswordResetTtl));
    }
    sendNoContent(response);
}

// Collects the errors of all three fields before answering, so a bad token doesn't hide a password
// that is too short.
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
    // The code below dereferences user without a check. That holds because a missing user has left
    // an error under "token" in both branches above.
    if (!errors.empty()) {
        return sendError(response, 400, kValidationFailed, errors);
    }
    user->passwordHash = hashPassword(password);
    user->tokenKey = randomId(50); // ends every session of the old password
    // The token was mailed to the address, so using it proves the same as a verification link.
    user->verified = true;
    user->updated = nowText();
    // Hash, token key and verified flag reach the store in one call, so the new password isn't
    // saved without ending the old sessions.
    m_store.updateUser(*user);
    sendNoContent(response);
}

} // namespace dormelo::backend
