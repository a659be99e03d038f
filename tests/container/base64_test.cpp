/*
 * Round-trips byte strings of every length from 0 to 69 through the encoder and decoder, then
 * requires malformed text to throw NoctaDecodingException rather than be read leniently.
 */
#include "container/base64.h"
#include "container/errors.h"
#include "test_keys.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(Base64, DecodesWhatItEncodesForEveryTailLength) {
    for (std::size_t size = 0; size < 70; ++size) {
        const Bytes bytes = test::samplePayload(size);
        EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes) << size;
    }
    // The round trip would also pass if both directions shared a mistake, so fixed texts pin them:
    // four bytes leave a tail of one and need two pads, five leave two and need one.
    EXPECT_EQ(encodeBase64(test::bytesOf("foob")), "Zm9vYg==");
    EXPECT_EQ(decodeBase64("Zm9vYmE="), test::bytesOf("fooba"));
}

TEST(Base64, RejectsTextOutsideRfc4648) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"missing padding", "Zm9vYg"},  {"short padding", "Zm9vYg="}, {"padding only", "===="},
        {"padding inside", "Zg==Zm9v"}, {"three pads", "Z==="},       {"line break", "Zm9v\nYmFy"},
        {"space", "Zm9v YmFy"},         {"url alphabet", "Zm-_"},     {"non-ASCII", "Zm9\xC3\xA4"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW((void)decodeBase64(c.text), NoctaDecodingException) << c.name;
    }
}

} // namespace
} // namespace dormelo
