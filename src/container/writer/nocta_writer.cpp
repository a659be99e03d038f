/*
 * Builds containers from the inside out: the payload is sealed with AES-GCM or RSA-OAEP, put into
 * the hull JSON as Base64, and that JSON is sealed with AES-GCM again. Both AES layers go through
 * sealAesGcm, so they share one layout of nonce, ciphertext and tag. The rest converts key numbers
 * between byte strings and OpenSSL objects and generates key pairs in the same form.
 */
#include "container/writer/nocta_writer.h"

#include "container/base64.h"
#include "core/errors.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace dormelo {

namespace {

constexpr std::size_t nonceLength = 12;
constexpr std::size_t tagLength = 16;
constexpr std::size_t keyLength = 32;
// OAEP uses two hash lengths plus two bytes of each block; with the SHA-1 digest set below that is
// 2 * 20 + 2 = 42.
constexpr std::size_t oaepOverhead = 42;

// One deleter serves every OpenSSL type through overloads. Big numbers are cleared as they are
// freed, since private key parts pass through them.
struct Free {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

template <typename T>
using Owned = std::unique_ptr<T, Free>;

// Reports failed OpenSSL calls as StateError; arguments outside the allowed sizes raise
// ArgumentError instead.
void check(bool ok, const char* what) {
    if (!ok) {
        throw StateError(what);
    }
}

// The span only borrows the characters, so the text must outlive its use.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Owned<BIGNUM> toBn(const Bytes& bytes) {
    Owned<BIGNUM> bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    check(bn != nullptr, "BN_bin2bn");
    return bn;
}

// BN_num_bytes counts no leading zero bytes, which gives the form that the RSA key structs
// require.
Bytes fromBn(const BIGNUM* bn) {
    Bytes bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    return bytes;
}

Bytes getBn(const EVP_PKEY* key, const char* name) {
    // Starting from null makes OpenSSL allocate the number, and the caller then has to free it.
    BIGNUM* raw = nullptr;
    check(EVP_PKEY_get_bn_param(key, name, &raw) == 1, "EVP_PKEY_get_bn_param");
    const Owned<BIGNUM> bn(raw);
    return fromBn(bn.get());
}

Owned<EVP_PKEY> publicKeyOf(const RsaPublicKey& key) {
    // The parameter builder keeps references to these numbers until OSSL_PARAM_BLD_to_param runs,
    // so they must stay alive until then.
    const Owned<BIGNUM> n = toBn(key.n);
    const Owned<BIGNUM> e = toBn(key.e);
    const Owned<OSSL_PARAM_BLD> bld(OSSL_PARAM_BLD_new());
    check(bld && OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) == 1 &&
              OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) == 1,
          "public key parameters");
    const Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(bld.get()));
    const Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    check(params && ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
              EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) == 1,
          "public key not accepted");
    return Owned<EVP_PKEY>(raw);
}

} // namespace

Bytes sealAesGcm(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) {
    if (key.size() != keyLength) {
        throw ArgumentError("AES-256 key must be 32 bytes");
    }
    // The three parts are written straight into place: 100 bytes of plaintext give 12 + 100 + 16 =
    // 128 bytes.
    Bytes out(nonceLength + plaintext.size() + tagLength);
    // GCM breaks down if a nonce repeats under the same key, so each call draws a new one. Sealing
    // the same plaintext twice therefore gives different bytes.
    check(RAND_bytes(out.data(), static_cast<int>(nonceLength)) == 1, "RAND_bytes");
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    check(ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1,
          "AES-GCM setup");
    std::size_t done = 0;
    constexpr std::size_t maxPiece = std::size_t{1} << 30;
    while (done < plaintext.size()) {
        const std::size_t piece = std::min(maxPiece, plaintext.size() - done);
        check(EVP_EncryptUpdate(ctx.get(), out.data() + nonceLength + done, &length, plaintext.data() + done,
                                static_cast<int>(piece)) == 1,
              "AES-GCM encryption");
        done += piece;
    }
    unsigned char rest[tagLength];
    // The tag exists only after the final call, so the order of these two operands matters.
    check(EVP_EncryptFinal_ex(ctx.get(), rest, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagLength),
                                  out.data() + nonceLength + plaintext.size()) == 1,
          "AES-GCM tag");
    return out;
}

Bytes sealHull(std::span<const std::uint8_t> plaintext, std::string_view keyText) {
    return sealAesGcm(plaintext, bytesOf(keyText));
}

Bytes writeHullJson(std::string_view jsonText) {
    return sealHull(bytesOf(jsonText));
}

Bytes writeContainer(std::span<const std::uint8_t> payload, std::optional<std::string> encryptionType,
                     std::string_view version) {
    nlohmann::ordered_json hull = nlohmann::ordered_json::object();
    hull["version"] = version;
    hull["data"] = encodeBase64(payload);
    // Without a type the member is left out, whereas Nocta::toJson writes null; readEncryptionType
    // treats both alike. The text is not checked, so a hull with an unknown type can be written
    // too.
    if (encryptionType) {
        hull["encryptionType"] = *encryptionType;
    }
    return writeHullJson(hull.dump());
}

Bytes sealPasswordPayload(std::span<const std::uint8_t> payload, std::string_view password) {
    // The same key derivation as in the reader's passwordCipher; the two must change together. A
    // combined length other than 32 bytes raises ArgumentError in sealAesGcm.
    std::string key(password);
    key += build::passwordSuffixText;
    return sealAesGcm(payload, bytesOf(key));
}

Bytes writePasswordContainer(std::span<const std::uint8_t> payload, std::string_view password,
                             std::optional<std::string> encryptionType) {
    // Chosen before encryptionType is moved from in the next statement.
    const std::string_view version = encryptionType ? "4" : "3";
    return writeContainer(sealPasswordPayload(payload, password), std::move(encryptionType), version);
}

Bytes encryptRsaOaepBlocks(std::span<const std::uint8_t> payload, const RsaPublicKey& key,
                           std::size_t messageLength) {
    const Owned<EVP_PKEY> pkey = publicKeyOf(key);
    const auto k = static_cast<std::size_t>(EVP_PKEY_get_size(pkey.get()));
    // Keeps the subtractions below from wrapping around. A 2048-bit modulus has k = 256, which
    // leaves 214 bytes of message per block.
    check(k > oaepOverhead, "modulus too small for OAEP");
    // Zero asks for the fullest possible blocks.
    if (messageLength == 0) {
        messageLength = k - oaepOverhead;
    }
    if (messageLength > k - oaepOverhead) {
        throw ArgumentError("an OAEP block carries at most k - 42 bytes");
    }
    const Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    check(ctx && EVP_PKEY_encrypt_init(ctx.get()) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) == 1 &&
              EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) == 1 &&
              EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) == 1,
          "RSA-OAEP setup");
    // Rounds up: 500 bytes at 214 per block give 713 / 214 = 3 blocks, the last one carrying 72
    // bytes, and 768 bytes of output. An empty payload gives no blocks and an empty result.
    const std::size_t blocks = (payload.size() + messageLength - 1) / messageLength;
    Bytes out(blocks * k);
    for (std::size_t i = 0; i < blocks; ++i) {
        const auto message =
            payload.subspan(i * messageLength, std::min(messageLength, payload.size() - i * messageLength));
        // Holds the room available on entry and the bytes written on return, so it is set anew for
        // each block.
        std::size_t length = k;
        check(EVP_PKEY_encrypt(ctx.get(), out.data() + i * k, &length, message.data(), message.size()) == 1 &&
                  length == k,
              "RSA-OAEP encryption");
    }
    return out;
}

Bytes writePublicKeyContainer(std::span<const std::uint8_t> payload, const RsaPublicKey& key) {
    return writeContainer(encryptRsaOaepBlocks(payload, key), "asymmetric");
}

RsaKeyPair generateTestKeyPair(int bits) {
    const Owned<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
    check(key != nullptr, "RSA key generation");
    RsaKeyPair pair;
    pair.publicKey.n = getBn(key.get(), OSSL_PKEY_PARAM_RSA_N);
    pair.publicKey.e = getBn(key.get(), OSSL_PKEY_PARAM_RSA_E);
    pair.privateKey.n = pair.publicKey.n;
    pair.privateKey.d = getBn(key.get(), OSSL_PKEY_PARAM_RSA_D);
    pair.privateKey.p = getBn(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1);
    pair.privateKey.q = getBn(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2);
    const auto& p = pair.privateKey.p;
    const auto& q = pair.privateKey.q;
    // Without leading zeros, the shorter string is the smaller number.
    if (p.size() < q.size() || (p.size() == q.size() && p < q)) {
        std::swap(pair.privateKey.p, pair.privateKey.q);
    }
    return pair;
}

} // namespace dormelo
