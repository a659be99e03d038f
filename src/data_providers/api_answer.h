// Reading the backend's answers: pure functions of what arrived, kept apart from the network so
// that every answer a server could give can be tried on them directly.
#pragma once

#include "data_providers/api_exceptions.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace dormelo::api_answer {

// The body of an answer with a status line: nothing when it is empty, its JSON value, or, for a
// body that is not JSON, its text as a JSON string. Bytes that are not UTF-8 become replacement
// characters. A status of 400 or more raises BackendException carrying the body.
[[nodiscard]] std::optional<nlohmann::ordered_json> readAnswer(int statusCode, const QByteArray& body,
                                                               const QUrl& url);

// No value counts as an empty object; anything but an object raises TypeError.
[[nodiscard]] nlohmann::ordered_json objectOf(const std::optional<nlohmann::ordered_json>& value);

// A member that must be a text; TypeError otherwise.
[[nodiscard]] QString textMember(const nlohmann::ordered_json& object, const char* key);

// A member that may be missing or null, which both count as empty text.
[[nodiscard]] QString optionalTextMember(const nlohmann::ordered_json& object, const char* key);

// The record without the server's own keys, with "id" set to the signed-in record's id.
[[nodiscard]] nlohmann::ordered_json accountData(nlohmann::ordered_json record, const QString& id);

struct SignIn {
    QString token;
    std::optional<nlohmann::ordered_json> record;
};

// The token and record of a sign-in or refresh answer; TypeError for an answer of another shape.
[[nodiscard]] SignIn readSignIn(const std::optional<nlohmann::ordered_json>& value);

} // namespace dormelo::api_answer
