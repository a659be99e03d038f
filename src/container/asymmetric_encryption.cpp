#include "container/asymmetric_encryption.h"

#include "container/errors.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN // keeps wincrypt.h, whose names clash with OpenSSL's, out
#endif
#include <windows.h>
#endif

namespace dormelo {

namespace {

// The helpers work at the priority of the thread that asked for the decryption, so decoding that
// runs as background work stays below the window: Linux threads inherit their creator's nice value,
// Windows threads start at normal priority and take it over here.
class CallerPriority {
public:
#ifdef _WIN32
    void applyToThisThread() const {
        ::SetThreadPriority(::GetCurrentThread(), m_priority);
    }

private:
    int m_priority = ::GetThreadPriority(::GetCurrentThread());
#else
    void applyToThisThread() const {}
#endif
};

constexpr std::size_t sha1Length = 20;
// OAEP spends two hashes and two bytes of each block: 2 * 20 + 2 = 42. A 2048-bit key has blocks
// of 256 bytes and carries at most 214 bytes in each.
constexpr std::size_t oaepOverhead = 2 * sha1Length + 2;

// BN_clear_free wipes the number before releasing it; these hold the private exponent, the primes
// and values derived from them.
struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct BnCtxDeleter {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct ParamBldDeleter {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

[[noreturn]] void failKey(const char* what) {
    ERR_clear_error();
    throw NoctaUnusableKeyException(what);
}

BnPtr newBn() {
    BnPtr bn(BN_new());
    if (!bn) {
        throw std::bad_alloc();
    }
    return bn;
}

BnPtr toBn(const Bytes& bytes) {
    BnPtr bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!bn) {
        throw std::bad_alloc();
    }
    return bn;
}

} // namespace

// The private key as OpenSSL needs it for fast decryption: all eight numbers, so that it uses the
// Chinese remainder theorem.
class RsaOaepCipher {
public:
    explicit RsaOaepCipher(const RsaPrivateKey& key) {
        const std::unique_ptr<BN_CTX, BnCtxDeleter> bnCtx(BN_CTX_new());
        if (!bnCtx) {
            throw std::bad_alloc();
        }
        const BnPtr n = toBn(key.n);
        const BnPtr d = toBn(key.d);
        const BnPtr p = toBn(key.p);
        const BnPtr q = toBn(key.q);
        const BnPtr product = newBn();
        if (BN_cmp(p.get(), BN_value_one()) <= 0 || BN_cmp(q.get(), BN_value_one()) <= 0 ||
            BN_mul(product.get(), p.get(), q.get(), bnCtx.get()) != 1 ||
            BN_cmp(product.get(), n.get()) != 0) {
            failKey("p times q is not the modulus");
        }

        const BnPtr p1 = newBn();
        const BnPtr q1 = newBn();
        const BnPtr gcd = newBn();
        const BnPtr phi = newBn();
        const BnPtr lambda = newBn();
        const BnPtr rem = newBn();
        if (BN_sub(p1.get(), p.get(), BN_value_one()) != 1 ||
            BN_sub(q1.get(), q.get(), BN_value_one()) != 1 ||
            BN_gcd(gcd.get(), p1.get(), q1.get(), bnCtx.get()) != 1 ||
            BN_mul(phi.get(), p1.get(), q1.get(), bnCtx.get()) != 1 ||
            BN_div(lambda.get(), rem.get(), phi.get(), gcd.get(), bnCtx.get()) != 1) {
            failKey("key arithmetic failed");
        }
        // e is derived modulo lcm(p-1, q-1): that gives the small exponent (65537) whether d was made
        // modulo lambda or phi. OpenSSL checks each CRT result with e, so a large e would cost a
        // second full exponentiation per block.
        const BnPtr e(BN_mod_inverse(nullptr, d.get(), lambda.get(), bnCtx.get()));
        const BnPtr dP = newBn();
        const BnPtr dQ = newBn();
        if (!e || BN_mod(dP.get(), d.get(), p1.get(), bnCtx.get()) != 1 ||
            BN_mod(dQ.get(), d.get(), q1.get(), bnCtx.get()) != 1) {
            failKey("private exponent has no inverse");
        }
        const BnPtr qInv(BN_mod_inverse(nullptr, q.get(), p.get(), bnCtx.get()));
        if (!qInv) {
            failKey("q has no inverse modulo p");
        }

        const std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> bld(OSSL_PARAM_BLD_new());
        if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dP.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dQ.get()) != 1 ||
            OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qInv.get()) != 1) {
            failKey("key parameters not accepted");
        }
        const std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(bld.get()));
        const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
        EVP_PKEY* pkey = nullptr;
        if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
            EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_KEYPAIR, params.get()) != 1) {
            failKey("key not accepted");
        }
        m_key.reset(pkey);
        const int size = EVP_PKEY_get_size(pkey);
        if (size <= 0 || static_cast<std::size_t>(size) <= oaepOverhead) {
            failKey("modulus too small for OAEP");
        }
        m_blockLength = static_cast<std::size_t>(size);
    }

    // Input block length k, the modulus' byte length.
    [[nodiscard]] std::size_t blockLength() const { return m_blockLength; }
    // Longest message a block can carry, k - 42.
    [[nodiscard]] std::size_t messageLength() const { return m_blockLength - oaepOverhead; }

    // One per thread: a context must not be shared between threads.
    [[nodiscard]] PkeyCtxPtr newContext() const {
        PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key.get(), nullptr));
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
            EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1 ||
            EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) != 1) {
            // Reported by a null pointer, not an exception: this runs inside worker threads, where
            // an escaping exception would end the process.
            return nullptr;
        }
        return ctx;
    }

private:
    std::unique_ptr<EVP_PKEY, PkeyDeleter> m_key;
    std::size_t m_blockLength = 0;
};

AsymmetricEncryption::AsymmetricEncryption(const RsaPrivateKey& privateKey) {
    try {
        m_cipher = std::make_shared<const RsaOaepCipher>(privateKey);
    } catch (const NoctaDecodingException&) {
        m_failure = std::current_exception();
    }
}

Bytes AsymmetricEncryption::decrypt(std::span<const std::uint8_t> bytes) const {
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return _processInBlocks(*m_cipher, bytes);
}

Bytes AsymmetricEncryption::_processInBlocks(const RsaOaepCipher& cipher,
                                             std::span<const std::uint8_t> bytes) {
    const std::size_t k = cipher.blockLength();
    const std::size_t m = cipher.messageLength();
    if (bytes.size() % k != 0) {
        throw NoctaDecodingException("trailing partial RSA block");
    }
    const std::size_t blocks = bytes.size() / k;
    Bytes out(blocks * m);
    std::vector<std::size_t> lengths(blocks);
    std::atomic<bool> failed{false};
    bool firstBlockFailed = false;

    // One block into its place in out; false when it does not decode.
    const auto decryptBlock = [&](EVP_PKEY_CTX* ctx, Bytes& scratch, std::size_t i) {
        // OpenSSL wants room for k bytes even though OAEP leaves at most m.
        std::size_t length = k;
        if (EVP_PKEY_decrypt(ctx, scratch.data(), &length, bytes.data() + i * k, k) <= 0 || length > m) {
            return false;
        }
        std::memcpy(out.data() + i * m, scratch.data(), length);
        lengths[i] = length;
        return true;
    };

    // The first block alone: a key that does not fit fails its OAEP check there, after one RSA
    // operation, before any thread starts on the rest. Trying an older key costs no more.
    if (blocks > 0) {
        const PkeyCtxPtr ctx = cipher.newContext();
        Bytes scratch(k);
        firstBlockFailed = ctx && !decryptBlock(ctx.get(), scratch, 0);
        failed = !ctx || firstBlockFailed;
        OPENSSL_cleanse(scratch.data(), scratch.size());
        ERR_clear_error();
    }

    // The other blocks are independent; workers take the next one until all are done or one has
    // failed.
    std::atomic<std::size_t> next{1};
    const auto work = [&] {
        const PkeyCtxPtr ctx = cipher.newContext();
        Bytes scratch(k);
        if (!ctx) {
            failed = true;
        }
        while (!failed) {
            const std::size_t i = next.fetch_add(1);
            if (i >= blocks) {
                break;
            }
            if (!decryptBlock(ctx.get(), scratch, i)) {
                failed = true;
                break;
            }
        }
        OPENSSL_cleanse(scratch.data(), scratch.size());
        ERR_clear_error();
    };

    if (blocks > 1 && !failed) {
        const std::size_t threads =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, blocks - 1);
        const CallerPriority priority;
        const auto helper = [&work, &priority] {
            priority.applyToThisThread();
            work();
        };
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(helper);
            } catch (const std::system_error&) {
                break; // fewer threads; the calling thread works on regardless
            }
        }
        work();
        helpers.clear(); // joins
    }
    if (failed) {
        OPENSSL_cleanse(out.data(), out.size());
        if (firstBlockFailed) {
            throw NoctaForeignKeyException("first RSA block does not decode with this key");
        }
        throw NoctaDecodingException("RSA block cannot be decrypted");
    }

    std::size_t written = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (written != i * m) {
            std::memmove(out.data() + written, out.data() + i * m, lengths[i]);
        }
        written += lengths[i];
    }
    out.resize(written);
    return out;
}

} // namespace dormelo
