// The three character sets of GDT 2.1 (field 9206), converted to and from UTF-8 by tables of our own:
// the Windows build's Qt has no ICU, and the system's code page conversions differ between systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dormelo::gdt {

// The values are the digits of field 9206.
enum class Charset {
    din66003 = 1, // 7-bit, German variant: [ \ ] { | } ~ @ stand for Ä Ö Ü ä ö ü ß §
    cp437 = 2,    // IBM PC code page 437, also when a record names no set
    iso8859_1 = 3 // "ANSI"; read as ISO 8859-1 with the Windows letters at 0x80-0x9F
};

// UTF-8 text of bytes in the set. Nothing is refused: a byte the set does not define becomes U+FFFD.
[[nodiscard]] std::string decode(std::string_view bytes, Charset charset);

// The bytes of UTF-8 text in the set, or nothing when a character cannot be written in it: control
// characters (a line break would end the line), anything the set lacks, and for set 3 the positions
// where ISO 8859-1, 8859-15 and Windows-1252 disagree. Invalid UTF-8 gives nothing too.
[[nodiscard]] std::optional<std::string> encode(std::string_view utf8, Charset charset);

// Whether the bytes are valid UTF-8 with at least one character beyond ASCII.
[[nodiscard]] bool looksLikeUtf8(std::string_view bytes);

} // namespace dormelo::gdt
