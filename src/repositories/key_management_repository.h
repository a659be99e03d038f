// The physician's RSA key pair: generation, the text records in local storage, the backup text.
#pragma once

#include "container/rsa_key.h"
#include "data_providers/local_storage.h"
#include "platform/fortuna_random.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace dormelo {

using RsaKey = std::variant<RsaPublicKey, RsaPrivateKey>;

class KeyManagementRepository {
public:
    static constexpr const char* privateKeyStorageKey = "private_key";
    static constexpr const char* publicKeyStorageKey = "public_key";

    KeyManagementRepository(LocalStorage& storage, std::shared_ptr<SecureRandom> secureRandom);

    // A fresh generator seeded from the operating system.
    static std::shared_ptr<SecureRandom> _getSecureRandom();

    // 4096-bit modulus, e = 65537; takes seconds. Safe on a worker thread.
    RsaKeyPair createKeyPair();

    // Base64 of the compact JSON {"e","n"} (public) or {"e": d,"n","p","q"} (private).
    static QString encode(const RsaKey& key);
    // FormatException (Base64, UTF-8, JSON, digits), TypeError (not an object, member not a
    // string), KeyParameterMissmatch (other members), ArgumentError (p·q ≠ n, d not invertible).
    static RsaKey decode(const QString& text);

    // Public record first; on failure both records are removed in the background.
    QCoro::Task<bool> saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey);
    QCoro::Task<std::optional<RsaPrivateKey>> getPrivateKey();
    QCoro::Task<std::optional<RsaPublicKey>> getPublicKey();
    QCoro::Task<bool> deleteKeys();
    // {"private_key": record, "public_key": record}, or nothing when either record is missing.
    QCoro::Task<std::optional<QString>> exportKeyPair();
    // False, and nothing written, when the two halves do not belong together.
    QCoro::Task<bool> importKeyPair(QString text);

    // True when the public key is the partner of the private key: same modulus and
    // e·d ≡ 1 modulo λ(n) or φ(n).
    [[nodiscard]] static bool belongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey);

private:
    QCoro::Task<std::optional<RsaKey>> _getKey(QString name);
    static bool _isPrivateKey(const nlohmann::ordered_json& object);
    static bool _isPublicKey(const nlohmann::ordered_json& object);
    static bool _containsKeys(const nlohmann::ordered_json& object, std::initializer_list<const char*> names);

    LocalStorage& m_storage;
    std::shared_ptr<SecureRandom> m_secureRandom;
};

} // namespace dormelo
