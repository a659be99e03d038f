#include "container/nocta_repository.h"

#include "container/nocta_reader.h"

namespace dormelo {

Bytes NoctaRepository::parseNoctaV4(std::span<const std::uint8_t> bytes,
                                    const RsaPrivateKey& privateKey) const {
    return NoctaReader(bytes).decryptWithPrivateKey(privateKey);
}

Bytes NoctaRepository::parseNoctaV3(std::span<const std::uint8_t> bytes, std::string_view password) const {
    return NoctaReader(bytes).decryptWithPassword(password);
}

bool NoctaRepository::isPublicKeyContainer(std::span<const std::uint8_t> bytes) const {
    return NoctaReader::decryptHull(bytes).encryptionType == EncryptionType::asymmetric;
}

} // namespace dormelo
