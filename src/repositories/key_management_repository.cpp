#include "repositories/key_management_repository.h"

#include "core/errors.h"
#include "platform/rsa_key_generator.h"
#include "repositories/key_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <exception>

namespace dormelo {
namespace {

// A private key record as this store writes it, so that one key is one text; a record that cannot
// be read stays as it is (it is kept, never dropped).
QString canonicalPrivateRecord(const QString& record) {
    try {
        const RsaKey key = KeyManagementRepository::decode(record);
        if (const auto* privateKey = std::get_if<RsaPrivateKey>(&key)) {
            return KeyManagementRepository::encode(*privateKey);
        }
    } catch (const std::exception&) {
    }
    return record;
}

// The records of the older keys entry. An entry that is no array of texts is kept whole as one
// record, so that writing the list again loses nothing.
QStringList olderRecordsOf(const std::optional<QString>& entry) {
    if (!entry) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(entry->toUtf8());
    if (!document.isArray()) {
        return {*entry};
    }
    QStringList records;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) {
            return {*entry};
        }
        records.append(value.toString());
    }
    return records;
}

// Made outside the coroutines (see core/run_in_background.h).
KeySaveResult failedSave(KeySaveFailure failure, bool previousPairKept) {
    KeySaveResult result;
    result.failure = failure;
    result.previousPairKept = previousPairKept;
    return result;
}

QString olderKeysEntry(const QStringList& records) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(records)).toJson(QJsonDocument::Compact));
}

} // namespace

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

QCoro::Task<KeySaveResult> KeyManagementRepository::storeKeys(RsaPrivateKey privateKey,
                                                              RsaPublicKey publicKey) {
    const QString publicName = QString::fromLatin1(publicKeyStorageKey);
    const QString privateName = QString::fromLatin1(privateKeyStorageKey);
    const QString newPrivate = encode(privateKey);
    // Every awaited result is taken into a variable before it is tested (see
    // core/run_in_background.h).
    const SecretStore::CheckedRead previousRead = co_await m_storage.getChecked(privateName);
    const std::optional<QString> previousPublic = co_await m_storage.get(publicName);
    // A keyring that does not answer may still hold a key: replacing it unseen would lose it.
    if (previousRead.failed) {
        co_return failedSave(KeySaveFailure::privateRecord, previousPublic.has_value());
    }
    const std::optional<QString>& previousPrivate = previousRead.value;
    const bool hadPair = previousPrivate.has_value();

    // Containers made for the key being replaced keep opening; without a safe copy of it nothing
    // is replaced.
    if (hadPair && canonicalPrivateRecord(*previousPrivate) != newPrivate) {
        const bool kept = co_await _keepAsOlderKey(*previousPrivate);
        if (!kept) {
            co_return failedSave(KeySaveFailure::privateRecord, true);
        }
    }
    const bool publicWritten = co_await m_storage.set(publicName, encode(publicKey));
    if (!publicWritten) {
        // The file on disk still holds the previous record; the copy kept in memory for this run
        // goes back to it as well.
        co_await _restorePublicRecord(previousPublic);
        co_return failedSave(KeySaveFailure::publicRecord, hadPair);
    }
    const bool privateWritten = co_await m_storage.set(privateName, newPrivate);
    if (!privateWritten) {
        // The private entry still holds the previous key (or nothing) and is not touched. Should
        // the public record stay the new one, reading derives the right one from the private key.
        co_await _restorePublicRecord(previousPublic);
        co_return failedSave(KeySaveFailure::privateRecord, hadPair);
    }
    m_keysStoredListeners.notify();
    co_return KeySaveResult();
}

QCoro::Task<bool> KeyManagementRepository::_keepAsOlderKey(QString privateRecord) {
    const QString name = QString::fromLatin1(olderPrivateKeysStorageKey);
    const SecretStore::CheckedRead entry = co_await m_storage.getChecked(name);
    // Writing the list without the keys it holds would lose them.
    if (entry.failed) {
        co_return false;
    }
    QStringList records = olderRecordsOf(entry.value);
    const QString record = canonicalPrivateRecord(privateRecord);
    if (!records.isEmpty() && records.front() == record) {
        co_return true;
    }
    records.removeAll(record);
    records.prepend(record);
    const bool written = co_await m_storage.set(name, olderKeysEntry(records));
    co_return written;
}

QCoro::Task<void> KeyManagementRepository::_restorePublicRecord(std::optional<QString> previous) {
    const QString name = QString::fromLatin1(publicKeyStorageKey);
    // Best effort: a record left behind that does not fit the private key is mended when read.
    if (previous) {
        const bool restored = co_await m_storage.set(name, *previous);
        static_cast<void>(restored);
    } else {
        const bool removed = co_await m_storage.remove(name);
        static_cast<void>(removed);
    }
}

int KeyManagementRepository::addKeysStoredListener(std::function<void()> listener) {
    return m_keysStoredListeners.add(std::move(listener));
}

void KeyManagementRepository::removeKeysStoredListener(int id) {
    m_keysStoredListeners.remove(id);
}

QCoro::Task<bool> KeyManagementRepository::saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey) {
    const KeySaveResult result = co_await storeKeys(std::move(privateKey), std::move(publicKey));
    co_return result.saved();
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

QCoro::Task<QString> KeyManagementRepository::_pairedPublicRecord(RsaPrivateKey privateKey) {
    const QString name = QString::fromLatin1(publicKeyStorageKey);
    const std::optional<QString> stored = co_await m_storage.get(name);
    if (stored) {
        try {
            const RsaKey key = decode(*stored);
            const auto* publicKey = std::get_if<RsaPublicKey>(&key);
            if (publicKey != nullptr && keysBelongTogether(privateKey, *publicKey)) {
                co_return *stored;
            }
        } catch (const std::exception&) {
            // A damaged record is replaced like a foreign one.
        }
    }
    const QString derived = encode(derivePublicKey(privateKey));
    const bool written = co_await m_storage.set(name, derived);
    static_cast<void>(written); // derived again at the next read if need be
    co_return derived;
}

QCoro::Task<std::optional<RsaPublicKey>> KeyManagementRepository::getPairedPublicKey() {
    const std::optional<RsaPrivateKey> privateKey = co_await getPrivateKey();
    if (!privateKey) {
        co_return std::nullopt;
    }
    const QString record = co_await _pairedPublicRecord(*privateKey);
    co_return std::get<RsaPublicKey>(decode(record));
}

QCoro::Task<std::vector<RsaPrivateKey>> KeyManagementRepository::getOlderPrivateKeys() {
    const std::optional<QString> entry =
        co_await m_storage.get(QString::fromLatin1(olderPrivateKeysStorageKey));
    std::vector<RsaPrivateKey> keys;
    for (const QString& record : olderRecordsOf(entry)) {
        try {
            const RsaKey key = decode(record);
            if (const auto* privateKey = std::get_if<RsaPrivateKey>(&key)) {
                keys.push_back(*privateKey);
            }
        } catch (const std::exception&) {
            // Kept in the entry, but of no use for opening anything.
        }
    }
    co_return keys;
}

QCoro::Task<std::vector<RsaPrivateKey>> KeyManagementRepository::getDecryptionKeys() {
    const std::optional<RsaPrivateKey> current = co_await getPrivateKey();
    if (!current) {
        co_return std::vector<RsaPrivateKey>();
    }
    const std::vector<RsaPrivateKey> older = co_await getOlderPrivateKeys();
    std::vector<RsaPrivateKey> keys;
    keys.push_back(*current);
    for (const RsaPrivateKey& key : older) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    co_return keys;
}

QCoro::Task<bool> KeyManagementRepository::deleteKeys() {
    // Awaited into named values first (see core/run_in_background.h): with a store that really
    // suspends (the system keyring), `if (!co_await ...)` resumed a destroyed frame here.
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
    if (!privateText) {
        co_return std::nullopt;
    }
    const RsaKey privateKey = decode(*privateText);
    if (!std::holds_alternative<RsaPrivateKey>(privateKey)) {
        throw TypeError("the stored private key record holds a public key");
    }
    const RsaPrivateKey& current = std::get<RsaPrivateKey>(privateKey);
    const QString publicText = co_await _pairedPublicRecord(current);
    // Only readable records go in, so that the backup reads back whole.
    const std::vector<RsaPrivateKey> older = co_await getOlderPrivateKeys();
    std::vector<std::string> olderRecords;
    for (const RsaPrivateKey& key : older) {
        if (key != current) {
            olderRecords.push_back(encodeKeyRecord(key));
        }
    }
    co_return QString::fromStdString(
        keyBackupText(privateText->toStdString(), publicText.toStdString(), olderRecords));
}

RsaKeyPair KeyManagementRepository::readBackup(const QString& text) {
    return readKeyBackup(text.toStdString());
}

KeyBackup KeyManagementRepository::readFullBackup(const QString& text) {
    return readFullKeyBackup(text.toStdString());
}

QCoro::Task<bool> KeyManagementRepository::_addOlderKeys(std::vector<RsaPrivateKey> keys) {
    const QString name = QString::fromLatin1(olderPrivateKeysStorageKey);
    const SecretStore::CheckedRead entry = co_await m_storage.getChecked(name);
    if (entry.failed) {
        co_return false;
    }
    QStringList records = olderRecordsOf(entry.value);
    const qsizetype before = records.size();
    // The keys held here already keep their place; the backup's others follow them in its order.
    for (const RsaPrivateKey& key : keys) {
        const QString record = encode(key);
        if (!records.contains(record)) {
            records.append(record);
        }
    }
    if (records.size() == before) {
        co_return true;
    }
    const bool written = co_await m_storage.set(name, olderKeysEntry(records));
    co_return written;
}

QCoro::Task<KeySaveResult> KeyManagementRepository::storeBackup(KeyBackup backup) {
    std::vector<RsaPrivateKey> older;
    for (const RsaPrivateKey& key : backup.olderPrivateKeys) {
        if (key != backup.pair.privateKey) {
            older.push_back(key);
        }
    }
    // The older keys first: should the pair fail afterwards, they only open more containers.
    const bool olderStored = co_await _addOlderKeys(std::move(older));
    if (!olderStored) {
        const std::optional<QString> previousPrivate =
            co_await m_storage.get(QString::fromLatin1(privateKeyStorageKey));
        co_return failedSave(KeySaveFailure::privateRecord, previousPrivate.has_value());
    }
    co_return co_await storeKeys(backup.pair.privateKey, backup.pair.publicKey);
}

QCoro::Task<bool> KeyManagementRepository::importKeyPair(QString text) {
    KeyBackup backup = readFullBackup(text);
    // Two halves that do not belong together would upload a key nobody can decrypt for.
    if (!keysBelongTogether(backup.pair.privateKey, backup.pair.publicKey)) {
        co_return false;
    }
    const KeySaveResult result = co_await storeBackup(std::move(backup));
    co_return result.saved();
}

} // namespace dormelo
