/*
 * Opens a container in two layers: the hull is decrypted with the build's key and parsed, then the
 * payload it carries is decrypted with a password or private key. The constructor does the first
 * layer and keeps the decoded payload, or leaves it empty when the Base64 is bad. The decrypting
 * methods test the kind before they touch the payload, so a wrong kind is reported even when the
 * payload is malformed too.
 */
#include "container/nocta_reader.h"

#include "container/asymmetric_encryption.h"
#include "container/base64.h"
#include "container/errors.h"
#include "container/hull_json.h"
#include "container/symmetric_encryption.h"
#include "container/utf8.h"

#include <dormelo/build_settings.h>
#include <exception>

namespace dormelo {
namespace {

// The key of a password payload: the password followed by the build's suffix.
SymmetricEncryption passwordCipher(std::string_view password) {
    std::string keyText(password);
    keyText += build::passwordSuffixText;
    return SymmetricEncryption(std::move(keyText));
}

} // namespace

Nocta NoctaReader::decryptHull(std::span<const std::uint8_t> bytes) {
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

NoctaReader::NoctaReader(std::span<const std::uint8_t> bytes) {
    Nocta hull = decryptHull(bytes);
    m_version = std::move(hull.version);
    m_encryptionType = hull.encryptionType;
    try {
        m_payload = decodeBase64(hull.data);
    } catch (const NoctaDecodingException&) {
        // Reported by the decryption that needs it, after its test of the kind.
    }
}

const Bytes& NoctaReader::payload() const {
    if (!m_payload) {
        throw NoctaDecodingException("payload is not Base64");
    }
    return *m_payload;
}

const Bytes& NoctaReader::passwordPayload() const {
    // An empty optional compares unequal to symmetric, so without has_value() a hull with no type
    // would be refused here.
    if (m_encryptionType.has_value() && m_encryptionType != EncryptionType::symmetric) {
        throw NoctaParseExpection();
    }
    return payload();
}

Bytes NoctaReader::decryptWithPassword(std::string_view password) const& {
    return passwordCipher(password).decrypt(passwordPayload());
}

Bytes NoctaReader::decryptWithPassword(std::string_view password) && {
    (void)passwordPayload();
    // passwordPayload() has thrown if m_payload is empty, so the dereference is valid; afterwards
    // the payload may be gone from the reader.
    return passwordCipher(password).decrypt(std::move(*m_payload));
}

Bytes NoctaReader::decryptWithPrivateKey(const RsaPrivateKey& privateKey) const {
    const AsymmetricEncryption key(privateKey);
    return decryptWithAnyPrivateKey(std::span<const AsymmetricEncryption>(&key, 1));
}

Bytes NoctaReader::decryptWithAnyPrivateKey(std::span<const RsaPrivateKey> privateKeys) const {
    const std::vector<AsymmetricEncryption> prepared(privateKeys.begin(), privateKeys.end());
    return decryptWithAnyPrivateKey(std::span<const AsymmetricEncryption>(prepared));
}

Bytes NoctaReader::decryptWithAnyPrivateKey(std::span<const AsymmetricEncryption> privateKeys) const {
    // Unlike the password path, this refuses an absent type.
    if (m_encryptionType != EncryptionType::asymmetric) {
        throw NoctaParseExpection();
    }
    // A key that does not fit fails at the first block; any other failure (a later block, the
    // payload's form, a key that cannot be used) says more and is raised first.
    std::exception_ptr firstFailure;
    bool foreign = false;
    for (const AsymmetricEncryption& privateKey : privateKeys) {
        try {
            // Bad Base64 throws inside the try as well, so it becomes firstFailure and is raised
            // after the loop.
            return privateKey.decrypt(payload());
        } catch (const NoctaForeignKeyException&) {
            // The foreign-key type derives from NoctaDecodingException, so its handler must stand
            // first. With one foreign key and then an unusable one, the second's error is raised.
            foreign = true;
        } catch (const NoctaDecodingException&) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
    if (foreign) {
        throw NoctaForeignKeyException("no key opens the container");
    }
    // Reached only with an empty span.
    throw NoctaDecodingException("no private key to try");
}

} // namespace dormelo
