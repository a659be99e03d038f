// JSON parsing of hull texts, which are mostly one long Base64 string.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace dormelo {

// Parses `text` as one JSON value, exactly as nlohmann::ordered_json::parse does. Long plain string
// values (no escapes) are cut out before the parser runs and put back afterwards: the parser takes
// tens of nanoseconds per character, which would dominate decoding. Throws NoctaDecodingException
// on a syntax error.
[[nodiscard]] nlohmann::ordered_json parseHullJson(std::string_view text);

// The same; the buffer of `text` is reused for the longest string.
[[nodiscard]] nlohmann::ordered_json parseHullJson(std::string&& text);

} // namespace dormelo
