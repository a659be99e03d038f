#include "core/errors.h"
#include "platform/fortuna_random.h"
#include "platform/rsa_key_generator.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

namespace dormelo {
namespace {

TEST(FortunaRandom, RefusesSeedsOtherThan32Bytes) {
    for (const std::size_t length : {0, 16, 31, 33, 64}) {
        EXPECT_THROW(FortunaRandom(Bytes(length, 7)), ArgumentError) << length;
    }
    EXPECT_NO_THROW(FortunaRandom(Bytes(32, 7)));
}

TEST(FortunaRandom, SameSeedSameStreamAndEveryRequestRekeys) {
    FortunaRandom a(Bytes(32, 1));
    FortunaRandom b(Bytes(32, 1));
    FortunaRandom other(Bytes(32, 2));
    const Bytes first = a.nextBytes(40);
    EXPECT_EQ(first, b.nextBytes(40));
    EXPECT_NE(first, other.nextBytes(40));
    // After a rekey the next request does not continue the old counter stream.
    FortunaRandom c(Bytes(32, 1));
    const Bytes split1 = c.nextBytes(16);
    const Bytes split2 = c.nextBytes(16);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 16), split1);
    EXPECT_NE(Bytes(first.begin() + 16, first.begin() + 32), split2);
    EXPECT_NE(FortunaRandom::seededFromSystem()->nextBytes(32),
              FortunaRandom::seededFromSystem()->nextBytes(32));
}

TEST(RsaKeyGenerator, GeneratesAValid4096BitPair) {
    FortunaRandom random(Bytes(32, 42));
    const RsaKeyPair pair = RsaKeyGenerator::generate(random);
    const auto bn = [](const Bytes& b) { return BN_bin2bn(b.data(), int(b.size()), nullptr); };
    BIGNUM* n = bn(pair.privateKey.n);
    BIGNUM* p = bn(pair.privateKey.p);
    BIGNUM* q = bn(pair.privateKey.q);
    BIGNUM* d = bn(pair.privateKey.d);
    BN_CTX* ctx = BN_CTX_new();
    EXPECT_EQ(BN_num_bits(n), 4096);
    EXPECT_EQ(BN_num_bits(p), 2048);
    EXPECT_EQ(BN_num_bits(q), 2048);
    EXPECT_GT(BN_cmp(p, q), 0);
    EXPECT_EQ(BN_check_prime(p, ctx, nullptr), 1);
    EXPECT_EQ(BN_check_prime(q, ctx, nullptr), 1);
    EXPECT_EQ(pair.publicKey.n, pair.privateKey.n);
    EXPECT_EQ(pair.publicKey.e, Bytes({0x01, 0x00, 0x01}));
    BIGNUM* product = BN_new();
    BN_mul(product, p, q, ctx);
    EXPECT_EQ(BN_cmp(product, n), 0);
    // e·d ≡ 1 mod (p-1)(q-1)
    BIGNUM* phi = BN_new();
    BN_sub_word(p, 1);
    BN_sub_word(q, 1);
    BN_mul(phi, p, q, ctx);
    BIGNUM* ed = BN_new();
    BN_mul_word(d, 65537);
    BN_nnmod(ed, d, phi, ctx);
    EXPECT_TRUE(BN_is_one(ed));
    for (BIGNUM* x : {n, p, q, d, product, phi, ed}) {
        BN_free(x);
    }
    BN_CTX_free(ctx);
}

} // namespace
} // namespace dormelo
