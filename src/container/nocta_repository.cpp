#include "container/nocta_repository.h"

#include "container/errors.h"
#include "container/nocta_reader.h"

namespace dormelo {

Bytes NoctaRepository::parseNoctaV4(std::span<const std::uint8_t> bytes,
                                    const RsaPrivateKey& privateKey) const {
    return NoctaReader(bytes).decryptWithPrivateKey(privateKey);
}

Bytes NoctaRepository::parseNoctaV4WithAnyKey(std::span<const std::uint8_t> bytes,
                                              std::span<const RsaPrivateKey> privateKeys) const {
    // The hull once for all keys; a key that does not fit fails after its first RSA block.
    return NoctaReader(bytes).decryptWithAnyPrivateKey(privateKeys);
}

Bytes NoctaRepository::parseNoctaV3(std::span<const std::uint8_t> bytes, std::string_view password) const {
    return NoctaReader(bytes).decryptWithPassword(password);
}

bool NoctaRepository::isPublicKeyContainer(std::span<const std::uint8_t> bytes) const {
    return NoctaReader::decryptHull(bytes).encryptionType == EncryptionType::asymmetric;
}

} // namespace dormelo
