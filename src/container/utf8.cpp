/*
 * Walks the text once from front to back, skipping ASCII in blocks and checking every other
 * sequence by its lead byte. The lead byte fixes the sequence length and the range of the second
 * byte; later bytes only have to be continuation bytes. Empty text is valid.
 */
#include "container/utf8.h"

#include <cstdint>
#include <cstring>

namespace dormelo {

bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Hull texts are almost all ASCII (Base64): skip eight such bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word = 0;
            std::memcpy(&word, s + i, 8);
            // The mask picks the top bit of each byte, so the result does not depend on byte
            // order.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0; // overlong
            } else if (c == 0xED) {
                high = 0x9F; // surrogates
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                low = 0x90; // overlong
            } else if (c == 0xF4) {
                high = 0x8F; // above U+10FFFF
            }
        } else {
            return false;
        }
        // The length test comes first and keeps s[i + 1] inside the text when a sequence is cut
        // off. The narrowed range does the rest: ED A0 80 would encode U+D800, and fails because
        // A0 is above 9F.
        if (n - i < length || s[i + 1] < low || s[i + 1] > high) {
            return false;
        }
        for (std::size_t j = 2; j < length; ++j) {
            if (s[i + j] < 0x80 || s[i + j] > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace dormelo
