/*
 * Feeds valid, damaged and mismatched containers to NoctaRepository and checks which result or
 * exception type comes back. runV3 and runV4 each wrap one parser in a lambda for run, which turns
 * the returned bytes or the thrown exception into an Outcome; nameOf turns that into text for the
 * comparison. Damage comes in two layers: a byte changed in the finished file breaks the hull,
 * while a byte changed in a payload before writeContainer seals it leaves the hull readable. That
 * difference decides whether the parser for the other kind reports a decoding failure or a parse
 * exception.
 */
#include "container/base64.h"
#include "container/errors.h"
#include "container/nocta_repository.h"
#include "test_keys.h"
#include "valid_containers.h"

#include <functional>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::password;
using test::validContainers;

// A foreign or unusable key is a decoding failure too, told apart for the status line.
enum class Outcome { decoded, parseException, decodingException, foreignKey, unusableKey };

// Gives EXPECT_STREQ text to compare, so a failed check prints two names instead of raw enum
// values. The switch has no default, which lets a compiler warn about an enumerator without a
// name.
const char* nameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::decoded:
        return "decoded";
    case Outcome::parseException:
        return "NoctaParseExpection";
    case Outcome::decodingException:
        return "NoctaDecodingException";
    case Outcome::foreignKey:
        return "NoctaForeignKeyException";
    case Outcome::unusableKey:
        return "NoctaUnusableKeyException";
    }
    return "?";
}

// The handlers for foreign and unusable keys must stay above the one for NoctaDecodingException:
// the first matching handler wins, so the general one would otherwise swallow both and report
// decodingException. An exception of another type leaves run and fails the test. `expected` may be
// null, and it is compared only when parse returns.
Outcome run(const std::function<Bytes()>& parse, const Bytes* expected = nullptr) {
    try {
        const Bytes result = parse();
        if (expected != nullptr) {
            // A mismatch is recorded as a failure of its own without stopping, so the caller still
            // receives decoded.
            EXPECT_EQ(result, *expected);
        }
        return Outcome::decoded;
    } catch (const NoctaParseExpection&) {
        return Outcome::parseException;
    } catch (const NoctaForeignKeyException&) {
        return Outcome::foreignKey;
    } catch (const NoctaUnusableKeyException&) {
        return Outcome::unusableKey;
    } catch (const NoctaDecodingException&) {
        return Outcome::decodingException;
    }
}

Outcome runV3(const Bytes& file, std::string_view pw = password, const Bytes* expected = nullptr) {
    // Capturing by reference is fine here because run calls the lambda before it returns.
    return run([&] { return NoctaRepository().parseNoctaV3(file, pw); }, expected);
}

Outcome runV4(const Bytes& file, const RsaPrivateKey& key = test::key2048().privateKey,
              const Bytes* expected = nullptr) {
    return run([&] { return NoctaRepository().parseNoctaV4(file, key); }, expected);
}

std::string base64Of(const Bytes& bytes) {
    return encodeBase64(bytes);
}

TEST(NoctaRepository, DecodesEveryKindOfValidContainerAndRefusesTheOtherKind) {
    for (const auto& c : validContainers()) {
        SCOPED_TRACE(c.name);
        // Both parsers get the expected payload, but run looks at it only for the one that
        // decodes; the other must throw.
        EXPECT_STREQ(nameOf(runV3(c.file, password, &c.payload)),
                     nameOf(c.publicKey ? Outcome::parseException : Outcome::decoded));
        EXPECT_STREQ(nameOf(runV4(c.file, test::key2048().privateKey, &c.payload)),
                     nameOf(c.publicKey ? Outcome::decoded : Outcome::parseException));
        EXPECT_EQ(NoctaRepository().isPublicKeyContainer(c.file), c.publicKey);
    }
}

TEST(NoctaRepository, AnyChangedOrMissingHullByteIsADecodingFailureNeverTheOtherKind) {
    for (const auto& c : validContainers()) {
        const std::size_t size = c.file.size();
        const struct {
            const char* where;
            // The offsets follow the hull layout: a 12-byte nonce at 0 to 11, ciphertext from 12,
            // and a 16-byte tag at the end, so size - 16 is the first tag byte.
            std::size_t offset;
        } positions[] = {{"nonce", 0},       {"nonce end", 11},
                         {"ciphertext", 12}, {"ciphertext middle", size / 2},
                         {"tag", size - 16}, {"tag end", size - 1}};
        for (const auto& position : positions) {
            SCOPED_TRACE(c.name + ", " + position.where);
            Bytes damaged = c.file;
            damaged[position.offset] ^= 0x01;
            // Both parsers must agree here, although one of them reports parseException for the
            // intact file: the kind is stated inside the hull, so it may not be believed until the
            // hull has authenticated.
            EXPECT_STREQ(nameOf(runV3(damaged)), nameOf(Outcome::decodingException));
            EXPECT_STREQ(nameOf(runV4(damaged)), nameOf(Outcome::decodingException));
            EXPECT_THROW((void)NoctaRepository().isPublicKeyContainer(damaged), NoctaDecodingException);
        }
        SCOPED_TRACE(c.name + ", truncated");
        const Bytes truncated(c.file.begin(), c.file.end() - 1);
        EXPECT_STREQ(nameOf(runV3(truncated)), nameOf(Outcome::decodingException));
        EXPECT_STREQ(nameOf(runV4(truncated)), nameOf(Outcome::decodingException));
    }
}

std::string hull(std::string_view members) {
    return "{" + std::string(members) + "}";
}

TEST(NoctaRepository, BadInputIsATypedDecodingFailure) {
    const auto& key = test::key2048();
    const Bytes payload = test::samplePayload(300);
    // A valid payload, so the rows with a missing or numeric version can fail only because of the
    // version.
    const std::string sealedBase64 = base64Of(sealPasswordPayload(payload, password));
    const Bytes blocks = encryptRsaOaepBlocks(payload, key.publicKey);
    const std::size_t k = key.publicKey.n.size();

    // The payloads below are damaged before the hull is sealed around them. The hull therefore
    // opens and names its kind: the matching parser reports decodingException, the other one
    // parseException.
    Bytes flippedPasswordPayload = sealPasswordPayload(payload, password);
    flippedPasswordPayload[20] ^= 0x80;
    Bytes flippedBlock = blocks;
    // Falls in the second block. It exists because 300 bytes of message cannot fit into one
    // 256-byte block of a 2048-bit key.
    flippedBlock[k + 5] ^= 0x01;
    Bytes partialBlock = blocks;
    // With one byte less, or one more as in extraByte, the length is no longer a multiple of k.
    partialBlock.resize(blocks.size() - 1);
    Bytes extraByte = blocks;
    extraByte.push_back(0);
    Bytes modulusBlock = blocks;
    // RSA ciphertexts must be numbers below the modulus n. This block equals n, the smallest value
    // out of range; maximalBlock, all 0xFF, is the largest that fits in k bytes.
    std::copy(key.publicKey.n.begin(), key.publicKey.n.end(), modulusBlock.begin() + static_cast<long>(k));
    Bytes maximalBlock = blocks;
    std::fill(maximalBlock.end() - static_cast<long>(k), maximalBlock.end(), 0xFF);

    const Outcome decoding = Outcome::decodingException;
    const Outcome parse = Outcome::parseException;
    // Faults in the hull, its JSON or its type give decoding in both columns; faults in the data
    // give decoding only for the container's own kind. A hull without encryptionType counts as a
    // password container, as the "QUJD*" row shows. In the row with line breaks, \n sits in a raw
    // string, so it is a JSON escape that becomes a real newline in the Base64 text.
    const struct {
        std::string name;
        Bytes file;
        Outcome v3;
        Outcome v4;
    } cases[] = {
        {"empty file", {}, decoding, decoding},
        {"27 bytes", Bytes(27, 0x41), decoding, decoding},
        {"28 bytes, no valid tag", Bytes(28, 0x00), decoding, decoding},
        {"hull sealed with another key",
         sealHull(test::bytesOf(hull(R"("version":"3","data":"")")), "another-hull-key-0123456789abcde"),
         decoding, decoding},
        {"hull not UTF-8", writeHullJson("{\"version\":\"3\xFF\",\"data\":\"\"}"), decoding, decoding},
        {"hull with overlong UTF-8", writeHullJson("{\"version\":\"\xC0\xAF\",\"data\":\"\"}"), decoding,
         decoding},
        {"hull with UTF-16 surrogate", writeHullJson("{\"version\":\"\xED\xA0\x80\",\"data\":\"\"}"),
         decoding, decoding},
        {"hull not JSON", writeHullJson(R"({"version":"3","data":"")"), decoding, decoding},
        {"hull empty", writeHullJson(""), decoding, decoding},
        {"hull a JSON array", writeHullJson(R"(["3",""])"), decoding, decoding},
        {"hull a JSON string", writeHullJson(R"("3")"), decoding, decoding},
        {"version missing", writeHullJson(hull(R"("data":")" + sealedBase64 + "\"")), decoding, decoding},
        {"version a number", writeHullJson(hull(R"("version":3,"data":")" + sealedBase64 + "\"")), decoding,
         decoding},
        {"version null", writeHullJson(hull(R"("version":null,"data":"")")), decoding, decoding},
        {"data missing", writeHullJson(hull(R"("version":"3","encryptionType":"symmetric")")), decoding,
         decoding},
        {"data an array", writeHullJson(hull(R"("version":"3","data":[])")), decoding, decoding},
        {"type Symmetric", writeContainer(sealPasswordPayload(payload, password), "Symmetric"), decoding,
         decoding},
        {"type ASYMMETRIC", writeContainer(blocks, "ASYMMETRIC"), decoding, decoding},
        {"type unknown", writeContainer(blocks, "rsa"), decoding, decoding},
        {"type a number", writeHullJson(hull(R"("version":"4","data":"","encryptionType":1)")), decoding,
         decoding},
        {"type an object", writeHullJson(hull(R"("version":"4","data":"","encryptionType":{})")), decoding,
         decoding},
        {"password data not Base64", writeHullJson(hull(R"("version":"3","data":"QUJD*")")), decoding, parse},
        {"password data unpadded", writeHullJson(hull(R"("version":"3","data":"QUJDRA")")), decoding, parse},
        {"public-key data with line breaks",
         writeHullJson(hull(R"("version":"4","data":"QUJD\nRA==","encryptionType":"asymmetric")")), parse,
         decoding},
        {"password payload shorter than nonce and tag", writeContainer(Bytes(27, 0), "symmetric"), decoding,
         parse},
        {"password payload damaged", writeContainer(flippedPasswordPayload, "symmetric"), decoding, parse},
        {"RSA block damaged", writeContainer(flippedBlock, "asymmetric"), parse, decoding},
        {"RSA payload missing its last byte", writeContainer(partialBlock, "asymmetric"), parse, decoding},
        {"RSA payload with a byte after the last block", writeContainer(extraByte, "asymmetric"), parse,
         decoding},
        {"RSA block equal to the modulus", writeContainer(modulusBlock, "asymmetric"), parse, decoding},
        {"RSA block above the modulus", writeContainer(maximalBlock, "asymmetric"), parse, decoding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(runV3(c.file)), nameOf(c.v3));
        EXPECT_STREQ(nameOf(runV4(c.file)), nameOf(c.v4));
    }
}

// Length is counted in bytes, not characters: the last wrong entry has nine ASCII bytes plus a
// two-byte character, ten characters but eleven bytes.
TEST(NoctaRepository, OnlyTheExactTenBytePasswordOpensAPasswordContainer) {
    const Bytes payload = test::samplePayload(100);
    const Bytes file = writePasswordContainer(payload, password);
    const struct {
        const char* name;
        std::string_view password;
    } wrong[] = {
        {"empty", ""},
        {"nine bytes", "01.01.199"},
        {"eleven bytes", "01.01.19900"},
        {"another date", "02.01.1990"},
        {"ten characters, one non-ASCII", "01.01.199\xC3\xA4"},
    };
    for (const auto& c : wrong) {
        EXPECT_STREQ(nameOf(runV3(file, c.password)), nameOf(Outcome::decodingException)) << c.name;
    }
    // The same file opens at the end, so the failures above come from the passwords and not from
    // the container.
    EXPECT_STREQ(nameOf(runV3(file, password, &payload)), nameOf(Outcome::decoded));
}

TEST(NoctaRepository, APublicKeyContainerOpensOnlyWithItsOwnConsistentKey) {
    const Bytes file = writePublicKeyContainer(test::samplePayload(500), test::key2048().publicKey);
    const auto& own = test::key2048().privateKey;
    const auto& other = test::otherKey2048().privateKey;
    // foreignKey is for a key whose numbers agree with each other but which does not fit the
    // container; unusableKey is for numbers that contradict each other. The exponent 2 has no
    // inverse because (p-1)(q-1) is even. With p = n and q = 1 the product is still n, so checking
    // p * q alone would accept that key.
    const struct {
        const char* name;
        RsaPrivateKey key;
        Outcome expected;
    } wrong[] = {
        {"another key", other, Outcome::foreignKey},
        {"modulus of another key", {other.n, own.d, own.p, own.q}, Outcome::unusableKey},
        {"private exponent without inverse", {own.n, Bytes{2}, own.p, own.q}, Outcome::unusableKey},
        {"p and q swapped with one", {own.n, own.d, own.n, Bytes{1}}, Outcome::unusableKey},
        {"empty numbers", {}, Outcome::unusableKey},
    };
    for (const auto& c : wrong) {
        EXPECT_STREQ(nameOf(runV4(file, c.key)), nameOf(c.expected)) << c.name;
    }
    // The right key on a container damaged after its first block: the container's fault.
    Bytes blocks = encryptRsaOaepBlocks(test::samplePayload(500), test::key2048().publicKey);
    // 500 bytes need more than one 256-byte block, so changing the last byte leaves the first
    // block intact. A key that opens the first block is not foreign, hence the plain
    // decodingException.
    blocks.back() ^= 0x01;
    EXPECT_STREQ(nameOf(runV4(writeContainer(blocks, "asymmetric"), own)),
                 nameOf(Outcome::decodingException));
}

// The current key, then older ones: the first that fits opens the container; when none does, the
// failure is the one of a single wrong key.
TEST(NoctaRepository, APublicKeyContainerOpensWithTheFirstOfSeveralKeysThatFits) {
    const Bytes payload = test::samplePayload(1000);
    const Bytes file = writePublicKeyContainer(payload, test::key2048().publicKey);
    const auto& own = test::key2048().privateKey;
    const auto& other = test::otherKey2048().privateKey;
    // A 1024-bit key has 128-byte blocks, and any multiple of 256 is also a multiple of 128, so
    // the payload's length alone does not rule this key out.
    const RsaPrivateKey smaller = generateTestKeyPair(1024).privateKey;
    // Carries the container's own modulus with an impossible exponent, so a matching n is not
    // enough to make a key fit.
    const RsaPrivateKey broken{own.n, Bytes{2}, own.p, own.q};
    using Keys = std::vector<RsaPrivateKey>;
    // The keys are listed in the order they are tried. Neither a foreign nor a broken key may end
    // the search while a fitting one follows. An empty list has no key to blame and gives the
    // plain decodingException.
    const struct {
        const char* name;
        Keys keys;
        Outcome expected;
    } cases[] = {
        {"its own key alone", {own}, Outcome::decoded},
        {"after another key", {other, own}, Outcome::decoded},
        {"after a smaller key and a broken one", {smaller, broken, own}, Outcome::decoded},
        {"before others", {own, other}, Outcome::decoded},
        {"only other keys", {other, smaller}, Outcome::foreignKey},
        {"other keys and a broken one", {other, smaller, broken}, Outcome::unusableKey},
        {"no key", {}, Outcome::decodingException},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(
            nameOf(run([&] { return NoctaRepository().parseNoctaV4WithAnyKey(file, c.keys); }, &payload)),
            nameOf(c.expected))
            << c.name;
    }
    // The kind outweighs the keys: a password container is refused with parseException, not with a
    // failure about the key.
    const Bytes passwordFile = writePasswordContainer(payload, password);
    EXPECT_STREQ(
        nameOf(run([&] { return NoctaRepository().parseNoctaV4WithAnyKey(passwordFile, Keys{own}); })),
        nameOf(Outcome::parseException));
}

// Blocks are 512 bytes here instead of 256, so this breaks if a block size is fixed rather than
// taken from the key. The 5000 bytes need at least ten blocks. Without run around it, any
// exception fails the test directly.
TEST(NoctaRepository, RoundTripsWithA4096BitKey) {
    const RsaKeyPair pair = generateTestKeyPair(4096);
    const Bytes payload = test::samplePayload(5000);
    const Bytes file = writePublicKeyContainer(payload, pair.publicKey);
    EXPECT_EQ(NoctaRepository().parseNoctaV4(file, pair.privateKey), payload);
}

} // namespace
} // namespace dormelo
