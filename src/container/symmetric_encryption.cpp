/*
 * Decrypts AES-256-GCM messages laid out as nonce, ciphertext and tag. The public methods first
 * call plaintextLength, which checks key and message sizes, and then decryptTo, which relies on
 * those checks for its slicing. They differ only in where the plaintext goes: a new byte vector, a
 * new string or the message's own buffer.
 */
#include "container/symmetric_encryption.h"

#include "container/errors.h"

#include <algorithm>
#include <cstring>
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

// GCM plaintext is as long as its ciphertext, so a 100-byte message gives 100 - 12 - 16 = 72
// bytes. A 28-byte message is valid and gives an empty plaintext. Without the size test the
// subtraction would wrap around.
std::size_t SymmetricEncryption::plaintextLength(std::span<const std::uint8_t> bytes) const {
    if (m_keyText.size() != keyLength) {
        throw NoctaDecodingException("key is not 32 bytes long");
    }
    if (bytes.size() < nonceLength + tagLength) {
        throw NoctaDecodingException("message shorter than nonce and tag");
    }
    return bytes.size() - nonceLength - tagLength;
}

void SymmetricEncryption::decryptTo(std::span<const std::uint8_t> bytes, std::uint8_t* out) const {
    const auto nonce = bytes.first(nonceLength);
    const auto ciphertext = bytes.subspan(nonceLength, bytes.size() - nonceLength - tagLength);
    // Copied: `out` may be the ciphertext itself, and the tag sits right behind it.
    std::uint8_t tag[tagLength];
    std::memcpy(tag, bytes.data() + bytes.size() - tagLength, tagLength);

    const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        throw std::bad_alloc();
    }
    const auto* key = reinterpret_cast<const unsigned char*>(m_keyText.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce.data()) != 1) {
        throw NoctaDecodingException("AES-GCM setup failed");
    }
    // EVP lengths are int: feed very large messages in pieces.
    constexpr std::size_t maxPiece = std::size_t{1} << 30;
    std::size_t done = 0;
    while (done < ciphertext.size()) {
        // 2^30 fits in an int. A ciphertext of 2.5 * 2^30 bytes goes through as two full pieces
        // and one half piece; an empty one skips the loop, yet its tag is still checked below.
        const std::size_t piece = std::min(maxPiece, ciphertext.size() - done);
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), out + done, &written, ciphertext.data() + done,
                              static_cast<int>(piece)) != 1 ||
            static_cast<std::size_t>(written) != piece) {
            // Earlier pieces are already in `out` but not yet authenticated, so they are wiped
            // together with the current one.
            OPENSSL_cleanse(out, done + piece);
            throw NoctaDecodingException("AES-GCM decryption failed");
        }
        done += piece;
    }
    // OpenSSL compares the tag in constant time at EVP_DecryptFinal_ex.
    unsigned char rest[tagLength];
    int finalLength = 0;
    // The expected tag must be set before the final call, which does the comparison. GCM has no
    // padding to flush, so a final length other than zero counts as failure too.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagLength), tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), rest, &finalLength) != 1 || finalLength != 0) {
        OPENSSL_cleanse(out, ciphertext.size());
        throw NoctaDecodingException("authentication failed");
    }
}

Bytes SymmetricEncryption::decrypt(std::span<const std::uint8_t> bytes) const {
    Bytes plaintext(plaintextLength(bytes));
    decryptTo(bytes, plaintext.data());
    return plaintext;
}

Bytes SymmetricEncryption::decrypt(Bytes&& bytes) const {
    const std::size_t length = plaintextLength(bytes);
    // The output starts exactly where the ciphertext starts. OpenSSL accepts identical input and
    // output buffers but not partly overlapping ones, so decrypting straight to the front of the
    // buffer would not work.
    decryptTo(bytes, bytes.data() + nonceLength);
    // Source and target overlap once the plaintext is longer than the 12-byte nonce, hence memmove
    // and not memcpy.
    std::memmove(bytes.data(), bytes.data() + nonceLength, length);
    bytes.resize(length);
    return std::move(bytes);
}

std::string SymmetricEncryption::decryptText(std::span<const std::uint8_t> bytes) const {
    std::string plaintext(plaintextLength(bytes), '\0');
    decryptTo(bytes, reinterpret_cast<std::uint8_t*>(plaintext.data()));
    return plaintext;
}

} // namespace dormelo
