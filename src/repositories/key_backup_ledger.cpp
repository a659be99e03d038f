#include "repositories/key_backup_ledger.h"

#include "core/errors.h"
#include "repositories/key_management_repository.h"

#include <QCryptographicHash>

namespace dormelo {

KeyBackupLedger::KeyBackupLedger(LocalStorage& storage)
    : m_storage(storage) {}

QString KeyBackupLedger::fingerprint(const RsaPublicKey& publicKey) {
    const QByteArray record = KeyManagementRepository::encode(publicKey).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<bool> KeyBackupLedger::isBackedUp(RsaPublicKey publicKey) {
    std::optional<QString> remembered;
    try {
        remembered = co_await m_storage.get(QString::fromLatin1(storageKey));
    } catch (const Exception&) {
        // Preferences that cannot be read: telling the physician to back up is the safe side.
        co_return false;
    }
    co_return remembered == fingerprint(publicKey);
}

QCoro::Task<bool> KeyBackupLedger::remember(RsaPublicKey publicKey) {
    bool written = false;
    try {
        written = co_await m_storage.set(QString::fromLatin1(storageKey), fingerprint(publicKey));
    } catch (const Exception&) {
        // An unreadable preferences file is not rewritten; the pair stays marked as not backed up.
    }
    co_return written;
}

} // namespace dormelo
