/*
 * Converts text between UTF-8 and the single-byte sets one character at a time, with the Unicode
 * code point as the step between. decode maps each byte through decodeByte and appendUtf8 and
 * cannot fail; encode runs nextUtf8 and encodeChar and gives up at the first character that either
 * refuses. The directions are deliberately uneven: decoding accepts bytes that encoding will not
 * produce. looksLikeUtf8 relies on the same strict nextUtf8.
 */
#include "gdt/charset.h"

#include <array>
#include <cstdint>

namespace dormelo::gdt {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Code page 437, bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> cp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252 at 0x80 to 0x9F; zero where it defines nothing (read as the ISO 8859-1 control).
constexpr std::array<char32_t, 32> cp1252Low = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// DIN 66003: the ASCII positions that hold German letters, and those letters.
constexpr std::string_view dinBytes = "[\\]{|}~@";
// Paired with dinBytes by index, so both must keep the same length and order: "[" at 0 is Ä
// (0xC4), "@" at 7 is § (0xA7).
constexpr std::array<char32_t, 8> dinLetters = {0x00C4, 0x00D6, 0x00DC, 0x00E4,
                                                0x00F6, 0x00FC, 0x00DF, 0x00A7};

// Where ISO 8859-1 and 8859-15 hold different characters.
constexpr std::array<std::uint8_t, 8> latinAmbiguous = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};

// Does not check the code point. Example: ä is 0xE4, giving 0xC0 | 3 = 0xC3 and 0x80 | 0x24 =
// 0xA4.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text, or nothing at an invalid sequence (overlong forms, surrogates
// and values beyond U+10FFFF included).
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at) {
    // The caller must ensure that at is inside the text. The cast matters because char may be
    // signed, and bytes from 0x80 up would then compare as negative.
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Checked before the loop so that a sequence cut off by the end of the text is refused, not
    // read past the end.
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. The bytes C0
    // AF would give 0x2F, which is below 0x80, so this overlong form is refused.
    constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    // The position moves only on success. Callers must stop at an empty result, or they would meet
    // the same byte forever.
    at += length;
    return c;
}

char32_t decodeByte(std::uint8_t byte, Charset charset) {
    switch (charset) {
    case Charset::din66003:
        if (byte >= 0x80) {
            return replacement;
        }
        if (const std::size_t i = dinBytes.find(static_cast<char>(byte)); i != std::string_view::npos) {
            return dinLetters[i];
        }
        return byte;
    case Charset::cp437:
        // The table starts at 0x80, so byte 0x84 is entry 4, ä (0x00E4).
        return byte < 0x80 ? byte : cp437High[byte - 0x80];
    case Charset::iso8859_1:
        // Byte 0x80 becomes the euro sign, while 0x81 has a zero entry and falls through to
        // U+0081.
        if (byte >= 0x80 && byte < 0xA0 && cp1252Low[byte - 0x80] != 0) {
            return cp1252Low[byte - 0x80];
        }
        return byte;
    }
    return replacement;
}

std::optional<std::uint8_t> encodeChar(char32_t c, Charset charset) {
    // Refused ahead of the set's own rules, so no set can let a tab, line break or DEL into a
    // field.
    if (c < 0x20 || c == 0x7F) {
        return std::nullopt;
    }
    switch (charset) {
    case Charset::din66003:
        for (std::size_t i = 0; i < dinLetters.size(); ++i) {
            if (dinLetters[i] == c) {
                return static_cast<std::uint8_t>(dinBytes[i]);
            }
        }
        // An ASCII character whose position holds a German letter has no code here: "[" written as
        // 0x5B would be read back as Ä. Testing c < 0x80 first also keeps the cast from cutting a
        // larger code point down to some ASCII character.
        if (c < 0x80 && dinBytes.find(static_cast<char>(c)) == std::string_view::npos) {
            return static_cast<std::uint8_t>(c);
        }
        return std::nullopt;
    case Charset::cp437:
        if (c < 0x80) {
            return static_cast<std::uint8_t>(c);
        }
        // The reverse of the lookup in decodeByte: ü is found at entry 1 and gives byte 0x81.
        for (std::size_t i = 0; i < cp437High.size(); ++i) {
            if (cp437High[i] == c) {
                return static_cast<std::uint8_t>(0x80 + i);
            }
        }
        return std::nullopt;
    case Charset::iso8859_1:
        if (c < 0x80) {
            return static_cast<std::uint8_t>(c);
        }
        // Leaves out 0x80 to 0x9F as well, so a euro sign that decode made from byte 0x80 cannot
        // be written back in this set.
        if (c < 0xA0 || c > 0xFF) {
            return std::nullopt;
        }
        for (const std::uint8_t ambiguous : latinAmbiguous) {
            if (ambiguous == c) {
                return std::nullopt;
            }
        }
        return static_cast<std::uint8_t>(c);
    }
    return std::nullopt;
}

} // namespace

std::string decode(std::string_view bytes, Charset charset) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        appendUtf8(out, decodeByte(static_cast<std::uint8_t>(byte), charset));
    }
    return out;
}

std::optional<std::string> encode(std::string_view utf8, Charset charset) {
    std::string out;
    // An upper bound, as every character takes at least one byte in UTF-8 and exactly one in the
    // set.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<char32_t> c = nextUtf8(utf8, at);
        if (!c) {
            return std::nullopt;
        }
        const std::optional<std::uint8_t> byte = encodeChar(*c, charset);
        if (!byte) {
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

// Empty and pure ASCII input give false, since there the distinction has no effect. Single-byte
// umlauts usually fail the check: in "Bären" as ISO 8859-1, 0xE4 announces three bytes but "r" is
// no continuation byte.
bool looksLikeUtf8(std::string_view bytes) {
    bool beyondAscii = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::optional<char32_t> c = nextUtf8(bytes, at);
        if (!c) {
            return false;
        }
        beyondAscii = beyondAscii || *c >= 0x80;
    }
    return beyondAscii;
}

} // namespace dormelo::gdt
