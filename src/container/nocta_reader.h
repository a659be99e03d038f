// One container, read once: the hull is decrypted when the reader is made, and every later step
// works from what the reader holds.
#pragma once

#include "container/asymmetric_encryption.h"
#include "container/nocta.h"
#include "container/rsa_key.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dormelo {

class NoctaReader {
public:
    // Decrypts and parses the hull of the container `bytes` and decodes its payload. The bytes are
    // not kept: the caller may drop them once the reader is made. Throws NoctaDecodingException when
    // the hull cannot be read; a payload that is not Base64 fails only when it is decrypted, so that
    // the kind is still known.
    explicit NoctaReader(std::span<const std::uint8_t> bytes);

    // The hull's "version", as the exporter wrote it.
    [[nodiscard]] const std::string& version() const { return m_version; }
    // As the hull says; absent is read as a password container.
    [[nodiscard]] std::optional<EncryptionType> encryptionType() const { return m_encryptionType; }
    // Whether only a private key opens the container.
    [[nodiscard]] bool isPublicKeyContainer() const { return m_encryptionType == EncryptionType::asymmetric; }

    // The spreadsheet of a password container. Throws NoctaParseExpection for a public-key container
    // and NoctaDecodingException on any other fault, a wrong password included. May be called again
    // with another password.
    [[nodiscard]] Bytes decryptWithPassword(std::string_view password) const&;
    // The same for a reader that is not needed any more: decrypts in the payload's own buffer.
    [[nodiscard]] Bytes decryptWithPassword(std::string_view password) &&;

    // The spreadsheet of a public-key container. Throws NoctaParseExpection for any other kind and
    // NoctaDecodingException on any other fault. Trying several keys costs little: nothing is decoded
    // again, and a wrong key fails on the first RSA block.
    [[nodiscard]] Bytes decryptWithPrivateKey(const RsaPrivateKey& privateKey) const;
    // decryptWithPrivateKey with the first of the keys that opens the container, tried in their
    // order (the current key, then older ones). When none fits: NoctaForeignKeyException where each
    // failed at the first block, else the first other failure; with no key at all,
    // NoctaDecodingException.
    [[nodiscard]] Bytes decryptWithAnyPrivateKey(std::span<const RsaPrivateKey> privateKeys) const;
    // The same with keys prepared once for several containers.
    [[nodiscard]] Bytes decryptWithAnyPrivateKey(std::span<const AsymmetricEncryption> privateKeys) const;

    // The hull alone, with the payload still in Base64.
    [[nodiscard]] static Nocta decryptHull(std::span<const std::uint8_t> bytes);

private:
    // The payload of a password container: NoctaParseExpection for a public-key container.
    [[nodiscard]] const Bytes& passwordPayload() const;
    // The payload after Base64; throws NoctaDecodingException when "data" was not Base64.
    [[nodiscard]] const Bytes& payload() const;

    std::string m_version;
    std::optional<EncryptionType> m_encryptionType;
    std::optional<Bytes> m_payload;
};

} // namespace dormelo
