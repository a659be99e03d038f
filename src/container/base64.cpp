/*
 * Converts between bytes and Base64 text in groups of three bytes and four characters, packed
 * through a 24-bit number. Decoding runs whole groups through a lookup table in a tight loop and
 * treats a padded last group separately, with a check per character. Encoding does the same split
 * in reverse.
 */
#include "container/base64.h"

#include "container/errors.h"

#include <array>

namespace dormelo {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

// Built at compile time. Whatever is not in the alphabet stays invalid, including '=', so padding
// in the wrong place is caught as a bad character.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

std::uint8_t sextet(char c) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index.
    const std::uint8_t value = decodeTable[static_cast<unsigned char>(c)];
    if (value == invalid) {
        throw NoctaDecodingException("invalid Base64 character");
    }
    return value;
}

} // namespace

Bytes decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        throw NoctaDecodingException("Base64 length is not a multiple of four");
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    // Each '=' stands for one missing byte: "QUI=" gives 4 / 4 * 3 - 1 = 2 bytes.
    Bytes out(text.size() / 4 * 3 - padding);
    std::uint8_t* o = out.data();
    const std::size_t fullGroups = text.empty() ? 0 : text.size() / 4 - (padding > 0 ? 1 : 0);
    // Invalid characters map to 0xFF; one check after the loop keeps the loop free of branches.
    std::uint8_t seen = 0;
    for (std::size_t g = 0; g < fullGroups; ++g) {
        const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + g * 4;
        const std::uint8_t a = decodeTable[s[0]];
        const std::uint8_t b = decodeTable[s[1]];
        const std::uint8_t c = decodeTable[s[2]];
        const std::uint8_t d = decodeTable[s[3]];
        seen |= a | b | c | d;
        // "QUJD" has the values 16, 20, 9 and 3, which pack to 0x414243, the bytes of "ABC".
        const std::uint32_t v =
            (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
        o += 3;
    }
    // Valid values are at most 63, so their OR never exceeds 0x3F; 0xFF proves a bad character.
    // Bytes already written from it are dropped with the exception.
    if (seen == invalid) {
        throw NoctaDecodingException("invalid Base64 character");
    }
    if (padding > 0) {
        const char* s = text.data() + text.size() - 4;
        // The first two characters must be real ones, so "A===" throws here. "QUI=" packs to
        // 0x414200 and yields 0x41 and 0x42.
        std::uint32_t v = (std::uint32_t{sextet(s[0])} << 18) | (std::uint32_t{sextet(s[1])} << 12);
        o[0] = static_cast<std::uint8_t>(v >> 16);
        if (padding == 1) {
            v |= std::uint32_t{sextet(s[2])} << 6;
            o[1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    return out;
}

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: a lone 0x41 gives the values 16 and 16, hence "QQ==".
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            v |= std::uint32_t{bytes[i + 1]} << 8;
        }
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

} // namespace dormelo
