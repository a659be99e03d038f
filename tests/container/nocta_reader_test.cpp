#include "container/errors.h"
#include "container/nocta_reader.h"
#include "test_keys.h"
#include "valid_containers.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::password;

// The reader keeps nothing of the file: once it is made, the bytes are overwritten and then freed,
// so a second reading or hull decryption could only fail.
NoctaReader readOnce(Bytes file) {
    const NoctaReader reader(file);
    std::fill(file.begin(), file.end(), 0);
    file = Bytes();
    return reader;
}

TEST(NoctaReader, KnowsTheKindAndDecryptsFromWhatItHoldsAsOftenAsAsked) {
    for (const auto& c : test::validContainers()) {
        SCOPED_TRACE(c.name);
        const NoctaReader reader = readOnce(c.file);
        EXPECT_EQ(reader.isPublicKeyContainer(), c.publicKey);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (c.publicKey) {
                EXPECT_EQ(reader.decryptWithPrivateKey(test::key2048().privateKey), c.payload);
                EXPECT_THROW((void)reader.decryptWithPassword(password), NoctaParseExpection);
            } else {
                EXPECT_EQ(reader.decryptWithPassword(password), c.payload);
                EXPECT_THROW((void)reader.decryptWithPrivateKey(test::key2048().privateKey),
                             NoctaParseExpection);
            }
        }
    }
}

// Older keys are tried newest first, birth dates as the physician types them: each failure leaves the
// reader as it was.
TEST(NoctaReader, WrongKeysAndBirthDatesFailAndTheRightOneStillOpens) {
    const Bytes payload = test::samplePayload(5000);
    const NoctaReader publicKey = readOnce(writePublicKeyContainer(payload, test::key2048().publicKey));
    const auto& own = test::key2048().privateKey;
    const RsaPrivateKey keys[] = {
        test::otherKey2048().privateKey,
        {own.n, Bytes{3}, own.p, own.q},
        {own.n, own.d, own.p, Bytes{1}},
    };
    for (const RsaPrivateKey& key : keys) {
        EXPECT_THROW((void)publicKey.decryptWithPrivateKey(key), NoctaDecodingException);
    }
    EXPECT_EQ(publicKey.decryptWithPrivateKey(own), payload);

    const NoctaReader passwordContainer = readOnce(writePasswordContainer(payload, password));
    for (const std::string_view wrong : {"02.01.1990", "1.1.1990", ""}) {
        EXPECT_THROW((void)passwordContainer.decryptWithPassword(wrong), NoctaDecodingException) << wrong;
    }
    EXPECT_EQ(passwordContainer.decryptWithPassword(password), payload);
}

TEST(NoctaReader, ADamagedHullFailsWhenTheReaderIsMade) {
    const Bytes file = writePublicKeyContainer(test::samplePayload(300), test::key2048().publicKey);
    const auto flipped = [&file](std::size_t offset) {
        Bytes damaged = file;
        damaged.at(offset) ^= 0x01;
        return damaged;
    };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"tag flipped", flipped(file.size() - 1)},
        {"ciphertext flipped", flipped(file.size() / 2)},
        {"last byte missing", Bytes(file.begin(), file.end() - 1)},
        {"shorter than nonce and tag", Bytes(27, 0)},
        {"hull not JSON", writeHullJson(R"({"version":"4","data":"")")},
        {"unknown type", writeContainer({}, "rsa")},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(NoctaReader{c.file}, NoctaDecodingException) << c.name;
    }
}

// The kind is read before the payload is needed: a payload that is not Base64 is a decoding failure
// of its own kind's decryption only.
TEST(NoctaReader, APayloadThatIsNotBase64FailsOnlyWhenItIsDecrypted) {
    const NoctaReader passwordContainer(writeHullJson(R"({"version":"3","data":"QUJD*"})"));
    EXPECT_FALSE(passwordContainer.isPublicKeyContainer());
    EXPECT_EQ(passwordContainer.version(), "3");
    EXPECT_THROW((void)passwordContainer.decryptWithPassword(password), NoctaDecodingException);
    EXPECT_THROW((void)passwordContainer.decryptWithPrivateKey(test::key2048().privateKey),
                 NoctaParseExpection);

    const NoctaReader publicKey(
        writeHullJson(R"({"version":"4","data":"QUJD*","encryptionType":"asymmetric"})"));
    ASSERT_TRUE(publicKey.isPublicKeyContainer());
    EXPECT_THROW((void)publicKey.decryptWithPrivateKey(test::key2048().privateKey), NoctaDecodingException);
}

} // namespace
} // namespace dormelo
