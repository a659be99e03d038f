// Building GDT lines for tests: the length digits counted from the bytes given.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dormelo::gdt::testing {

// One line with its CR LF; `declared` overrides the length digits.
inline std::string line(std::string_view id, std::string_view content, int declared = -1) {
    char length[8];
    std::snprintf(length, sizeof length, "%03d",
                  declared >= 0 ? declared : static_cast<int>(content.size() + 9));
    return std::string(length) + std::string(id) + std::string(content) + "\r\n";
}

} // namespace dormelo::gdt::testing
