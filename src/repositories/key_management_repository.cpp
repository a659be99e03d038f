#include "repositories/key_management_repository.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "platform/rsa_key_generator.h"
#include "repositories/key_record.h"

namespace dormelo {

KeyManagementRepository::KeyManagementRepository(LocalStorage& storage,
                                                 std::shared_ptr<SecureRandom> secureRandom)
    : m_storage(storage)
    , m_secureRandom(std::move(secureRandom)) {}

std::shared_ptr<SecureRandom> KeyManagementRepository::_getSecureRandom() {
    return FortunaRandom::seededFromSystem();
}

RsaKeyPair KeyManagementRepository::createKeyPair() {
    return RsaKeyGenerator::generate(*m_secureRandom);
}

QString KeyManagementRepository::encode(const RsaKey& key) {
    return QString::fromStdString(encodeKeyRecord(key));
}

RsaKey KeyManagementRepository::decode(const QString& text) {
    return decodeKeyRecord(text.toStdString());
}

bool KeyManagementRepository::belongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey) {
    return keysBelongTogether(privateKey, publicKey);
}

QCoro::Task<std::optional<RsaKey>> KeyManagementRepository::_getKey(QString name) {
    const std::optional<QString> text = co_await m_storage.get(name);
    if (!text) {
        co_return std::nullopt;
    }
    co_return decode(*text);
}

QCoro::Task<bool> KeyManagementRepository::saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey) {
    // Every awaited result is taken into a variable before it is tested: GCC 12 destroys the
    // awaited task a second time when an `if` whose condition suspended is left by co_return.
    const bool publicWritten =
        co_await m_storage.set(QString::fromLatin1(publicKeyStorageKey), encode(publicKey));
    const bool privateWritten =
        co_await m_storage.set(QString::fromLatin1(privateKeyStorageKey), encode(privateKey));
    const bool result = publicWritten && privateWritten;
    if (!result) {
        // Leave no half-written pair behind.
        fireAndForget([](LocalStorage& storage) -> QCoro::Task<void> {
            KeyManagementRepository cleaner(storage, nullptr);
            co_await cleaner.deleteKeys();
        }(m_storage));
    }
    co_return result;
}

QCoro::Task<std::optional<RsaPrivateKey>> KeyManagementRepository::getPrivateKey() {
    const std::optional<RsaKey> key = co_await _getKey(QString::fromLatin1(privateKeyStorageKey));
    if (!key) {
        co_return std::nullopt;
    }
    if (!std::holds_alternative<RsaPrivateKey>(*key)) {
        throw TypeError("the stored private key record holds a public key");
    }
    co_return std::get<RsaPrivateKey>(*key);
}

QCoro::Task<std::optional<RsaPublicKey>> KeyManagementRepository::getPublicKey() {
    const std::optional<RsaKey> key = co_await _getKey(QString::fromLatin1(publicKeyStorageKey));
    if (!key) {
        co_return std::nullopt;
    }
    if (!std::holds_alternative<RsaPublicKey>(*key)) {
        throw TypeError("the stored public key record holds a private key");
    }
    co_return std::get<RsaPublicKey>(*key);
}

QCoro::Task<bool> KeyManagementRepository::deleteKeys() {
    // Awaited into named values first: with a store that really suspends (the system keyring),
    // GCC 12 resumed an already destroyed frame of the form `if (!co_await ...)` here.
    const bool privateRemoved = co_await m_storage.remove(QString::fromLatin1(privateKeyStorageKey));
    if (!privateRemoved) {
        co_return false;
    }
    const bool publicRemoved = co_await m_storage.remove(QString::fromLatin1(publicKeyStorageKey));
    co_return publicRemoved;
}

QCoro::Task<std::optional<QString>> KeyManagementRepository::exportKeyPair() {
    const std::optional<QString> privateText =
        co_await m_storage.get(QString::fromLatin1(privateKeyStorageKey));
    const std::optional<QString> publicText =
        co_await m_storage.get(QString::fromLatin1(publicKeyStorageKey));
    if (!privateText || !publicText) {
        co_return std::nullopt;
    }
    co_return QString::fromStdString(keyBackupText(privateText->toStdString(), publicText->toStdString()));
}

QCoro::Task<bool> KeyManagementRepository::importKeyPair(QString text) {
    const RsaKeyPair pair = readKeyBackup(text.toStdString());
    // Two halves that do not belong together would upload a key nobody can decrypt for.
    if (!keysBelongTogether(pair.privateKey, pair.publicKey)) {
        co_return false;
    }
    co_return co_await saveKeys(pair.privateKey, pair.publicKey);
}

} // namespace dormelo
