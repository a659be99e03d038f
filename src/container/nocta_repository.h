// Entry point for reading ".nocta" containers: the outer hull, then a password or public-key payload.
// Each call reads its container afresh; NoctaReader keeps one for several steps.
#pragma once

#include "container/nocta.h"
#include "container/rsa_key.h"

#include <span>
#include <string_view>

namespace dormelo {

class NoctaRepository {
public:
    // The spreadsheet of a public-key container. Throws NoctaParseExpection when the hull says it is
    // not one (a missing type included) and NoctaDecodingException on any other fault.
    [[nodiscard]] Bytes parseNoctaV4(std::span<const std::uint8_t> bytes,
                                     const RsaPrivateKey& privateKey) const;

    // parseNoctaV4 with the first of the keys that opens the container, tried in their order (the
    // current key, then older ones): the hull is decrypted once, and a key that does not fit costs
    // one RSA operation. What is raised when none fits: see NoctaReader::decryptWithAnyPrivateKey.
    [[nodiscard]] Bytes parseNoctaV4WithAnyKey(std::span<const std::uint8_t> bytes,
                                               std::span<const RsaPrivateKey> privateKeys) const;

    // The spreadsheet of a password container. Throws NoctaParseExpection for a public-key container
    // and NoctaDecodingException on any other fault, a wrong password included.
    [[nodiscard]] Bytes parseNoctaV3(std::span<const std::uint8_t> bytes, std::string_view password) const;

    // Whether the hull names a public-key container, the only kind that needs the private key.
    // Throws NoctaDecodingException when the hull cannot be read.
    [[nodiscard]] bool isPublicKeyContainer(std::span<const std::uint8_t> bytes) const;
};

} // namespace dormelo
