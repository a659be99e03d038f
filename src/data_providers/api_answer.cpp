/*
 * Turns the bytes of a backend answer into JSON and then into checked parts. readAnswer comes
 * first and either returns an optional value or throws; readSignIn passes such a value through
 * objectOf before it looks at members. An error status ends in BackendException, a wrong shape in
 * TypeError.
 */
#include "data_providers/api_answer.h"

#include "core/errors.h"

namespace dormelo::api_answer {

using nlohmann::ordered_json;

std::optional<ordered_json> readAnswer(int statusCode, const QByteArray& body, const QUrl& url) {
    std::optional<ordered_json> value;
    if (!body.isEmpty()) {
        // Through QString so that bytes that are not UTF-8 become replacement characters.
        const std::string text = QString::fromUtf8(body).toStdString();
        // The last argument turns parse exceptions off, so text that is not JSON gives a discarded
        // value, which is replaced by a plain string below.
        value = ordered_json::parse(text, nullptr, false);
        if (value->is_discarded()) {
            value = ordered_json(text);
        }
    }
    // Tested after parsing so that the exception can carry the body; a 404 without a body carries
    // {}.
    if (statusCode >= 400) {
        throw BackendException(statusCode, url, value ? *value : ordered_json::object());
    }
    return value;
}

ordered_json objectOf(const std::optional<ordered_json>& value) {
    if (!value) {
        return ordered_json::object();
    }
    // A body of null is a value, not a missing one, and so raises TypeError.
    if (!value->is_object()) {
        throw TypeError("expected a JSON object, got " + std::string(value->type_name()));
    }
    return *value;
}

QString textMember(const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        throw TypeError(std::string("member \"") + key + "\" is not a text");
    }
    return QString::fromStdString(found->get<std::string>());
}

QString optionalTextMember(const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    return textMember(object, key);
}

ordered_json accountData(ordered_json record, const QString& id) {
    for (const char* key : {"id", "created", "updated", "collectionId", "collectionName", "expand"}) {
        record.erase(key);
    }
    // Appended anew, so the id comes last: {"id":"a","name":"x"} with id b becomes
    // {"name":"x","id":"b"}.
    record["id"] = id.toStdString();
    return record;
}

SignIn readSignIn(const std::optional<ordered_json>& value) {
    const ordered_json answer = objectOf(value);
    SignIn signIn{optionalTextMember(answer, "token"), std::nullopt};
    const auto record = answer.find("record");
    if (record != answer.end() && !record->is_null()) {
        if (!record->is_object()) {
            throw TypeError("member \"record\" is not an object");
        }
        signIn.record = *record;
    }
    return signIn;
}

} // namespace dormelo::api_answer
