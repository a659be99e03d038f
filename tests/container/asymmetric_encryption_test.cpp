#include "container/asymmetric_encryption.h"
#include "container/errors.h"
#include "test_keys.h"

#include <gtest/gtest.h>
#include <memory>
#include <openssl/bn.h>

namespace dormelo {
namespace {

using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

BnPtr bn(const Bytes& bytes) {
    return {BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), &BN_free};
}

// The same key with d = e^-1 mod (p-1)(q-1), as other key generators make it, instead of OpenSSL's
// d = e^-1 mod lcm(p-1, q-1); with `plusPhi` an unreduced d + (p-1)(q-1), which always differs.
RsaPrivateKey withExponentModuloPhi(const RsaKeyPair& pair, bool plusPhi) {
    const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    const BnPtr p = bn(pair.privateKey.p);
    const BnPtr q = bn(pair.privateKey.q);
    const BnPtr e = bn(pair.publicKey.e);
    BN_sub_word(p.get(), 1);
    BN_sub_word(q.get(), 1);
    const BnPtr phi(BN_new(), &BN_free);
    BN_mul(phi.get(), p.get(), q.get(), ctx.get());
    const BnPtr d(BN_mod_inverse(nullptr, e.get(), phi.get(), ctx.get()), &BN_free);
    if (plusPhi) {
        BN_add(d.get(), d.get(), phi.get());
    }
    RsaPrivateKey key = pair.privateKey;
    key.d.resize(static_cast<std::size_t>(BN_num_bytes(d.get())));
    BN_bn2bin(d.get(), key.d.data());
    return key;
}

TEST(AsymmetricEncryption, JoinsManyBlocksInFileOrderWhicheverWayDIsMade) {
    const auto& pair = test::key2048();
    const Bytes payload = test::samplePayload(3001);
    // 61 blocks, more than there are threads, with messages of 50 bytes and a last one of 1.
    const Bytes blocks = encryptRsaOaepBlocks(payload, pair.publicKey, 50);
    for (const auto& key :
         {pair.privateKey, withExponentModuloPhi(pair, false), withExponentModuloPhi(pair, true)}) {
        EXPECT_EQ(AsymmetricEncryption(key).decrypt(blocks), payload);
    }
}

TEST(AsymmetricEncryption, OneBadBlockAnywhereFailsTheWholeCall) {
    const auto& pair = test::key2048();
    const Bytes blocks = encryptRsaOaepBlocks(test::samplePayload(3000), pair.publicKey, 100);
    const std::size_t k = pair.publicKey.n.size();
    for (const std::size_t block : {std::size_t{0}, std::size_t{17}, blocks.size() / k - 1}) {
        Bytes damaged = blocks;
        damaged[block * k + k / 2] ^= 0x40;
        EXPECT_THROW((void)AsymmetricEncryption(pair.privateKey).decrypt(damaged), NoctaDecodingException)
            << "block " << block;
    }
}

} // namespace
} // namespace dormelo
