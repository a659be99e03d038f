// Random ids, password hashes and HS256 tokens.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dormelo::backend {

// Random text of [a-z0-9], the alphabet of record ids.
[[nodiscard]] std::string randomId(std::size_t length = 15);

[[nodiscard]] std::string base64UrlEncode(std::string_view bytes);
[[nodiscard]] std::optional<std::string> base64UrlDecode(std::string_view text);

// Salted PBKDF2-SHA256; the result names its parameters so they can change later.
[[nodiscard]] std::string hashPassword(std::string_view password);
[[nodiscard]] bool verifyPassword(std::string_view password, std::string_view stored);

[[nodiscard]] std::string signToken(const nlohmann::json& claims, std::string_view key);

struct UnverifiedToken {
    nlohmann::json claims;
    std::string signingInput;
    std::string signature;
};

// Reads an HS256 token without checking it; the key depends on the claims.
[[nodiscard]] std::optional<UnverifiedToken> readToken(std::string_view token);
[[nodiscard]] bool signatureMatches(const UnverifiedToken& token, std::string_view key);

} // namespace dormelo::backend
