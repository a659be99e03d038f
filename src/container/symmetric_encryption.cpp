#include "container/symmetric_encryption.h"

#include "container/errors.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace dormelo {

namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

SymmetricEncryption::SymmetricEncryption(std::string keyText)
    : m_keyText(std::move(keyText)) {}

Bytes SymmetricEncryption::decrypt(std::span<const std::uint8_t> bytes) const {
    if (m_keyText.size() != keyLength) {
        throw NoctaDecodingException("key is not 32 bytes long");
    }
    if (bytes.size() < nonceLength + tagLength) {
        throw NoctaDecodingException("message shorter than nonce and tag");
    }
    const auto nonce = bytes.first(nonceLength);
    const auto ciphertext = bytes.subspan(nonceLength, bytes.size() - nonceLength - tagLength);
    const auto tag = bytes.last(tagLength);

    const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        throw std::bad_alloc();
    }
    const auto* key = reinterpret_cast<const unsigned char*>(m_keyText.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce.data()) != 1) {
        throw NoctaDecodingException("AES-GCM setup failed");
    }
    Bytes plaintext(ciphertext.size());
    // EVP lengths are int: feed very large messages in pieces.
    constexpr std::size_t maxPiece = std::size_t{1} << 30;
    std::size_t done = 0;
    while (done < ciphertext.size()) {
        const std::size_t piece = std::min(maxPiece, ciphertext.size() - done);
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), plaintext.data() + done, &written, ciphertext.data() + done,
                              static_cast<int>(piece)) != 1 ||
            static_cast<std::size_t>(written) != piece) {
            OPENSSL_cleanse(plaintext.data(), plaintext.size());
            throw NoctaDecodingException("AES-GCM decryption failed");
        }
        done += piece;
    }
    // OpenSSL compares the tag in constant time at EVP_DecryptFinal_ex.
    Bytes expectedTag(tag.begin(), tag.end());
    unsigned char rest[tagLength];
    int finalLength = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagLength),
                            expectedTag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), rest, &finalLength) != 1 || finalLength != 0) {
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        throw NoctaDecodingException("authentication failed");
    }
    return plaintext;
}

} // namespace dormelo
