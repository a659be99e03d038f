// AES-256-GCM decryption with a text key: 12-byte nonce, ciphertext, 16-byte tag, no additional data.
#pragma once

#include "container/rsa_key.h"

#include <span>
#include <string>

namespace dormelo {

class SymmetricEncryption {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t nonceLength = 12;
    static constexpr std::size_t tagLength = 16;

    // The key is the UTF-8 encoding of `keyText`; it must be exactly 32 bytes for decrypt to succeed.
    explicit SymmetricEncryption(std::string keyText);

    // Throws NoctaDecodingException for a key of the wrong length, input shorter than nonce and tag,
    // or a tag that does not authenticate the ciphertext. No plaintext is released before the check.
    [[nodiscard]] Bytes decrypt(std::span<const std::uint8_t> bytes) const;

    // The same, decrypting in the given buffer instead of a new one.
    [[nodiscard]] Bytes decrypt(Bytes&& bytes) const;

    // The same, for a plaintext that is text.
    [[nodiscard]] std::string decryptText(std::span<const std::uint8_t> bytes) const;

private:
    [[nodiscard]] std::size_t plaintextLength(std::span<const std::uint8_t> bytes) const;
    // `out` has room for the ciphertext; it may be the ciphertext itself.
    void decryptTo(std::span<const std::uint8_t> bytes, std::uint8_t* out) const;

    std::string m_keyText;
};

} // namespace dormelo
