#include "repositories/key_management_repository.h"

#include "core/errors.h"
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

QCoro::Task<KeySaveFailure> KeyManagementRepository::storeKeys(RsaPrivateKey privateKey,
                                                               RsaPublicKey publicKey) {
    const QString publicName = QString::fromLatin1(publicKeyStorageKey);
    const QString privateName = QString::fromLatin1(privateKeyStorageKey);
    // Every awaited result is taken into a variable before it is tested: GCC 12 destroys the
    // awaited task a second time when an `if` whose condition suspended is left by co_return.
    const bool publicWritten = co_await m_storage.set(publicName, encode(publicKey));
    if (!publicWritten) {
        // The file on disk still holds the previous record; the one kept in memory for this run
        // must not pair up with an older private key. The private entry is left alone.
        const bool removed = co_await m_storage.remove(publicName);
        static_cast<void>(removed);
        co_return KeySaveFailure::publicRecord;
    }
    const bool privateWritten = co_await m_storage.set(privateName, encode(privateKey));
    if (privateWritten) {
        m_keysStoredListeners.notify();
        co_return KeySaveFailure::none;
    }
    // Leave no half-written pair behind. The public record goes whatever the keyring says: a
    // public key without its private half would be offered for upload.
    const bool privateRemoved = co_await m_storage.remove(privateName);
    const bool publicRemoved = co_await m_storage.remove(publicName);
    static_cast<void>(privateRemoved);
    static_cast<void>(publicRemoved);
    co_return KeySaveFailure::privateRecord;
}

int KeyManagementRepository::addKeysStoredListener(std::function<void()> listener) {
    return m_keysStoredListeners.add(std::move(listener));
}

void KeyManagementRepository::removeKeysStoredListener(int id) {
    m_keysStoredListeners.remove(id);
}

QCoro::Task<bool> KeyManagementRepository::saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey) {
    const KeySaveFailure failure = co_await storeKeys(std::move(privateKey), std::move(publicKey));
    co_return failure == KeySaveFailure::none;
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

QCoro::Task<std::optional<RsaPublicKey>> KeyManagementRepository::getPairedPublicKey() {
    const std::optional<RsaPublicKey> publicKey = co_await getPublicKey();
    if (!publicKey) {
        co_return std::nullopt;
    }
    const std::optional<RsaPrivateKey> privateKey = co_await getPrivateKey();
    if (!privateKey || !keysBelongTogether(*privateKey, *publicKey)) {
        co_return std::nullopt;
    }
    co_return publicKey;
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

RsaKeyPair KeyManagementRepository::readBackup(const QString& text) {
    return readKeyBackup(text.toStdString());
}

QCoro::Task<bool> KeyManagementRepository::importKeyPair(QString text) {
    const RsaKeyPair pair = readBackup(text);
    // Two halves that do not belong together would upload a key nobody can decrypt for.
    if (!keysBelongTogether(pair.privateKey, pair.publicKey)) {
        co_return false;
    }
    co_return co_await saveKeys(pair.privateKey, pair.publicKey);
}

} // namespace dormelo
