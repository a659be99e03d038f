/*
 * Turns the account record into JSON and back. Reading goes through member(), which insists on an
 * object and a present, non-null value, and through text(), which adds the string check, so a bad
 * record fails with an error naming the key instead of giving a half-filled Client.
 */
#include "repositories/client.h"

#include "core/errors.h"

namespace dormelo {
namespace {

using nlohmann::ordered_json;

const ordered_json& member(const ordered_json& json, const char* key) {
    if (!json.is_object()) {
        throw TypeError("account record is not a JSON object");
    }
    const auto found = json.find(key);
    // Null is treated like a missing key, so {"name": null} is reported as lacking "name".
    if (found == json.end() || found->is_null()) {
        throw TypeError(std::string("account record lacks \"") + key + "\"");
    }
    return *found;
}

QString text(const ordered_json& json, const char* key) {
    const ordered_json& value = member(json, key);
    if (!value.is_string()) {
        throw TypeError(std::string("account record member \"") + key + "\" is not a text");
    }
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

ordered_json Client::toJson() const {
    // A list of pairs that each start with a string becomes a JSON object, with the keys in this
    // order.
    return ordered_json{{"id", id.toStdString()},
                        {"name", name.toStdString()},
                        {"address", address.toStdString()},
                        {"email", email.toStdString()},
                        {"jobTitle", jobTitle.toStdString()},
                        {"publicKey", publicKey.toStdString()},
                        {"verified", verified}};
}

Client Client::fromJson(const ordered_json& json) {
    const ordered_json& verified = member(json, "verified");
    if (!verified.is_boolean()) {
        throw TypeError("account record member \"verified\" is not a boolean");
    }
    // The values are matched by position, so their order must follow the field order of Client;
    // swapping two texts would still compile.
    return Client{text(json, "id"),       text(json, "name"),      text(json, "address"), text(json, "email"),
                  text(json, "jobTitle"), text(json, "publicKey"), verified.get<bool>()};
}

} // namespace dormelo
