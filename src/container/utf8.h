// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <string_view>

namespace dormelo {

[[nodiscard]] bool isValidUtf8(std::string_view text);

} // namespace dormelo
