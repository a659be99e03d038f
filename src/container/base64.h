// RFC 4648 Base64 with the standard alphabet and padding; nothing else is accepted.
#pragma once

#include "container/rsa_key.h"

#include <span>
#include <string>
#include <string_view>

namespace dormelo {

// Throws NoctaDecodingException on a character outside the alphabet, a length that is not a multiple
// of four or misplaced padding.
[[nodiscard]] Bytes decodeBase64(std::string_view text);

[[nodiscard]] std::string encodeBase64(std::span<const std::uint8_t> bytes);

} // namespace dormelo
