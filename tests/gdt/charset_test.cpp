#include "gdt/charset.h"

#include <gtest/gtest.h>

namespace dormelo::gdt {
namespace {

// Each set both ways: the German letters at their bytes, and what a set cannot hold.
struct CharsetCase {
    Charset charset;
    std::string bytes; // of "ÄÖÜäöüß§"
    std::string refused;
};

TEST(GdtCharset, GermanLettersBothWaysAndWhatEachSetRefuses) {
    const std::string letters = "ÄÖÜäöüß§";
    const CharsetCase cases[] = {
        {Charset::din66003, "[\\]{|}~@", "\\"},
        {Charset::cp437, std::string("\x8E\x99\x9A\x84\x94\x81\xE1\x15", 8), "€"},
        {Charset::iso8859_1, "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xA7", "€"},
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charset));
        if (c.charset == Charset::cp437) {
            // 437 has no §; its 0x15 is a control character.
            EXPECT_EQ(encode(letters, c.charset), std::nullopt);
            EXPECT_EQ(encode("ÄÖÜäöüß", c.charset), c.bytes.substr(0, 7));
            EXPECT_EQ(decode(c.bytes.substr(0, 7), c.charset), "ÄÖÜäöüß");
        } else {
            EXPECT_EQ(encode(letters, c.charset), c.bytes);
            EXPECT_EQ(decode(c.bytes, c.charset), letters);
        }
        EXPECT_EQ(encode("a" + c.refused, c.charset), std::nullopt);
        EXPECT_EQ(encode("a\tb", c.charset), std::nullopt);
        EXPECT_EQ(encode("C:/Praxis 1", c.charset), "C:/Praxis 1");
    }
}

TEST(GdtCharset, EveryCodePage437ByteDecodesAndEncodesBack) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(encode(decode(one, Charset::cp437), Charset::cp437), one) << byte;
    }
    EXPECT_EQ(decode("\x9E\xE0\xFB", Charset::cp437), "₧α√");
}

TEST(GdtCharset, LatinSetKeepsToWhatItsThreeReadingsShare) {
    // 0x80-0x9F are Windows letters when read, and refused when written; so are the eight
    // positions where 8859-15 differs from 8859-1.
    EXPECT_EQ(decode("\x80\x81\xA4", Charset::iso8859_1), "€\xC2\x81¤");
    EXPECT_EQ(encode("¤", Charset::iso8859_1), std::nullopt);
    EXPECT_EQ(encode("½", Charset::iso8859_1), std::nullopt);
    EXPECT_EQ(encode("é°", Charset::iso8859_1), "\xE9\xB0");
    EXPECT_EQ(encode("\xC3", Charset::iso8859_1), std::nullopt) << "invalid UTF-8";
}

TEST(GdtCharset, Utf8IsRecognisedOnlyWithLettersBeyondAscii) {
    EXPECT_TRUE(looksLikeUtf8("M\xC3\xBCller"));
    EXPECT_FALSE(looksLikeUtf8("Mueller"));
    EXPECT_FALSE(looksLikeUtf8("M\xFCller"));
    EXPECT_FALSE(looksLikeUtf8("\xC0\xBC")) << "overlong";
}

} // namespace
} // namespace dormelo::gdt
