// Blockwise RSAES-OAEP decryption (SHA-1, MGF1 with SHA-1, empty label) with the physician's key.
#pragma once

#include "container/rsa_key.h"

#include <exception>
#include <memory>
#include <span>

namespace dormelo {

class RsaOaepCipher;

// Made once per key: the key's CRT values are computed when it is made, not for each container.
// Copies share what was computed, and may decrypt on several threads at once.
class AsymmetricEncryption {
public:
    explicit AsymmetricEncryption(const RsaPrivateKey& privateKey);

    // The payload is a run of blocks of exactly the modulus' byte length; the result is their messages
    // concatenated in file order. Throws NoctaDecodingException for an inconsistent key, a trailing
    // partial block, a block not below the modulus or one that fails OAEP decoding; then nothing of
    // the plaintext is returned. The first block is decrypted first, so that a key that does not
    // fit fails after one RSA operation; the others in parallel on all hardware threads.
    [[nodiscard]] Bytes decrypt(std::span<const std::uint8_t> bytes) const;

private:
    [[nodiscard]] static Bytes _processInBlocks(const RsaOaepCipher& cipher,
                                                std::span<const std::uint8_t> bytes);

    std::shared_ptr<const RsaOaepCipher> m_cipher;
    // An inconsistent key fails where it is used, as any other key that does not fit.
    std::exception_ptr m_failure;
};

} // namespace dormelo
