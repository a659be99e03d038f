#include "container/nocta_repository.h"

#include "container/asymmetric_encryption.h"
#include "container/base64.h"
#include "container/errors.h"
#include "container/hull_json.h"
#include "container/symmetric_encryption.h"
#include "container/utf8.h"

#include <dormelo/build_settings.h>
#include <exception>

namespace dormelo {

Nocta NoctaRepository::_decryptNoctaHull(std::span<const std::uint8_t> bytes) const {
    nlohmann::ordered_json object;
    {
        std::string text = SymmetricEncryption(std::string(build::hullKeyText)).decryptText(bytes);
        if (!isValidUtf8(text)) {
            throw NoctaDecodingException("hull is not UTF-8");
        }
        object = parseHullJson(std::move(text));
    }
    return Nocta::fromJson(std::move(object));
}

Bytes NoctaRepository::parseNoctaV4(std::span<const std::uint8_t> bytes,
                                    const RsaPrivateKey& privateKey) const {
    Nocta hull = _decryptNoctaHull(bytes);
    if (hull.encryptionType != EncryptionType::asymmetric) {
        throw NoctaParseExpection();
    }
    const Bytes payload = decodeBase64(hull.data);
    hull.data = std::string();
    return AsymmetricEncryption(privateKey).decrypt(payload);
}

Bytes NoctaRepository::parseNoctaV4WithAnyKey(std::span<const std::uint8_t> bytes,
                                              std::span<const RsaPrivateKey> privateKeys) const {
    Nocta hull = _decryptNoctaHull(bytes);
    if (hull.encryptionType != EncryptionType::asymmetric) {
        throw NoctaParseExpection();
    }
    const Bytes payload = decodeBase64(hull.data);
    hull.data = std::string();
    std::exception_ptr firstFailure;
    for (const RsaPrivateKey& privateKey : privateKeys) {
        try {
            return AsymmetricEncryption(privateKey).decrypt(payload);
        } catch (const NoctaDecodingException&) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
    throw NoctaDecodingException("no private key to try");
}

Bytes NoctaRepository::parseNoctaV3(std::span<const std::uint8_t> bytes, std::string_view password) const {
    Nocta hull = _decryptNoctaHull(bytes);
    if (hull.encryptionType.has_value() && hull.encryptionType != EncryptionType::symmetric) {
        throw NoctaParseExpection();
    }
    Bytes payload = decodeBase64(hull.data);
    hull.data = std::string();
    std::string keyText(password);
    keyText += build::passwordSuffixText;
    return SymmetricEncryption(std::move(keyText)).decrypt(std::move(payload));
}

bool NoctaRepository::isPublicKeyContainer(std::span<const std::uint8_t> bytes) const {
    return _decryptNoctaHull(bytes).encryptionType == EncryptionType::asymmetric;
}

} // namespace dormelo
