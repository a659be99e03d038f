/*
 * Converts between a parsed hull object and a Nocta. Both directions use encryptionTypeName, so
 * the spellings accepted on reading are exactly those written by toJson. Reading moves the strings
 * out of the JSON object, which is of no further use afterwards.
 */
#include "container/nocta.h"

#include "container/errors.h"

namespace dormelo {

namespace {

// Leaves the member in a moved-from state, so each key can be taken from an object only once.
std::string takeString(nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        throw NoctaDecodingException(std::string("\"") + key + "\" is not a string");
    }
    return std::move(it->get_ref<std::string&>());
}

std::optional<EncryptionType> readEncryptionType(const nlohmann::ordered_json& object) {
    const auto it = object.find("encryptionType");
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    // The match is exact: "Symmetric" or the number 1 reaches the throw below, while null has
    // already returned as an absent type.
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        for (const auto type : {EncryptionType::symmetric, EncryptionType::asymmetric}) {
            if (text == encryptionTypeName(type)) {
                return type;
            }
        }
    }
    throw NoctaDecodingException("unknown \"encryptionType\"");
}

} // namespace

std::string_view encryptionTypeName(EncryptionType type) {
    switch (type) {
    case EncryptionType::symmetric:
        return "symmetric";
    case EncryptionType::asymmetric:
        return "asymmetric";
    }
    throw ArgumentError("encryption type out of range");
}

Nocta Nocta::fromJson(nlohmann::ordered_json object) {
    if (!object.is_object()) {
        throw NoctaDecodingException("hull is not a JSON object");
    }
    Nocta nocta;
    nocta.encryptionType = readEncryptionType(object);
    nocta.version = takeString(object, "version");
    nocta.data = takeString(object, "data");
    return nocta;
}

nlohmann::ordered_json Nocta::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["version"] = version;
    object["data"] = data;
    // A default-constructed JSON value is null, which readEncryptionType turns back into an absent
    // type.
    object["encryptionType"] = encryptionType ? nlohmann::ordered_json(encryptionTypeName(*encryptionType))
                                              : nlohmann::ordered_json();
    return object;
}

} // namespace dormelo
