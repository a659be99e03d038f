// The decoded hull of a ".nocta" container.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dormelo {

enum class EncryptionType { symmetric, asymmetric };

// The JSON text of a type: "symmetric" or "asymmetric".
[[nodiscard]] std::string_view encryptionTypeName(EncryptionType type);

struct Nocta {
    std::string version;
    std::string data; // Base64 text of the payload
    std::optional<EncryptionType> encryptionType;

    // Throws NoctaDecodingException unless `object` is a JSON object with string members "version"
    // and "data" and an "encryptionType" that is absent, null, "symmetric" or "asymmetric". Taken by
    // value so that a caller can move a large "data" text in instead of copying it.
    [[nodiscard]] static Nocta fromJson(nlohmann::ordered_json object);

    // "version", "data", "encryptionType" in this order; an absent type is written as null.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const Nocta&) const = default;
};

} // namespace dormelo
