/*
 * Remembers which keys have a backup by storing fingerprints of public keys, never the keys
 * themselves. Two entries work together: one holds the fingerprint of the pair last remembered,
 * the other a JSON array of those gathered over time. remember() extends the array and replaces
 * the single entry; isBackedUp() looks in both.
 */
#include "repositories/key_backup_ledger.h"

#include "core/errors.h"
#include "repositories/key_management_repository.h"
#include "repositories/key_record.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace dormelo {
namespace {

// A missing entry, a text that is no JSON and JSON that is no array all give an empty list; array
// elements that are not strings are skipped.
QStringList fingerprintsOf(const std::optional<QString>& entry) {
    QStringList fingerprints;
    if (!entry) {
        return fingerprints;
    }
    for (const QJsonValue& value : QJsonDocument::fromJson(entry->toUtf8()).array()) {
        if (value.isString()) {
            fingerprints.append(value.toString());
        }
    }
    return fingerprints;
}

} // namespace

KeyBackupLedger::KeyBackupLedger(LocalStorage& storage)
    : m_storage(storage) {}

// The hash covers the encoded record text, so a change to that encoding would make stored
// fingerprints match no longer.
QString KeyBackupLedger::fingerprint(const RsaPublicKey& publicKey) {
    const QByteArray record = KeyManagementRepository::encode(publicKey).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex());
}

// Goes through the public half, so a key known only by its private part compares equal to the
// fingerprint of its pair.
QString KeyBackupLedger::fingerprint(const RsaPrivateKey& privateKey) {
    return fingerprint(derivePublicKey(privateKey));
}

// True only if the current key and every older key are covered. With the array [A, B] and the last
// pair C, current C with older A passes, while current C with older D does not.
QCoro::Task<bool> KeyBackupLedger::isBackedUp(RsaPublicKey publicKey, std::vector<RsaPrivateKey> olderKeys) {
    std::optional<QString> remembered;
    std::optional<QString> all;
    try {
        remembered = co_await m_storage.get(QString::fromLatin1(storageKey));
        all = co_await m_storage.get(QString::fromLatin1(allKeysStorageKey));
    } catch (const Exception&) {
        // Preferences that cannot be read: telling the physician to back up is the safe side.
        co_return false;
    }
    QStringList held = fingerprintsOf(all);
    // The single entry counts on its own, so a pair remembered there is recognised even when the
    // array is missing.
    if (remembered) {
        held.append(*remembered);
    }
    if (!held.contains(fingerprint(publicKey))) {
        co_return false;
    }
    for (const RsaPrivateKey& key : olderKeys) {
        if (!held.contains(fingerprint(key))) {
            co_return false;
        }
    }
    co_return true;
}

// Held [A, B] with current C and older B becomes [A, B, C].
QCoro::Task<bool> KeyBackupLedger::remember(RsaPublicKey publicKey, std::vector<RsaPrivateKey> olderKeys) {
    const QString current = fingerprint(publicKey);
    bool written = false;
    try {
        // Every backup ever written or read still holds its keys: the list only grows.
        const std::optional<QString> entryBefore =
            co_await m_storage.get(QString::fromLatin1(allKeysStorageKey));
        QStringList held = fingerprintsOf(entryBefore);
        QStringList added{current};
        for (const RsaPrivateKey& key : olderKeys) {
            added.append(fingerprint(key));
        }
        // Checking against the growing list also drops repeats among the new fingerprints, such as
        // an older key equal to the current one.
        for (const QString& each : added) {
            if (!held.contains(each)) {
                held.append(each);
            }
        }
        const QString entry =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(held)).toJson(QJsonDocument::Compact));
        const bool allWritten = co_await m_storage.set(QString::fromLatin1(allKeysStorageKey), entry);
        // Tried even if the array could not be written; only both writes together count as
        // success.
        const bool currentWritten = co_await m_storage.set(QString::fromLatin1(storageKey), current);
        written = allWritten && currentWritten;
    } catch (const Exception&) {
        // An unreadable preferences file is not rewritten; the keys stay marked as not backed up.
    }
    co_return written;
}

} // namespace dormelo
