// Which key pair has a backup outside this computer: the fingerprint of the public key of the pair
// last written to a backup file or read from one, kept in the preferences.
#pragma once

#include "container/rsa_key.h"
#include "data_providers/local_storage.h"
#include "data_providers/storage_keys.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace dormelo {

class KeyBackupLedger {
public:
    static constexpr const char* storageKey = storage_keys::backedUpKey;

    explicit KeyBackupLedger(LocalStorage& storage);

    // SHA-256 of the public key record, as lower-case hex.
    [[nodiscard]] static QString fingerprint(const RsaPublicKey& publicKey);

    // True when a backup of the pair with this public key was written or the pair came from one.
    // A pair stored before anything was remembered, or an unreadable entry, counts as not backed up.
    QCoro::Task<bool> isBackedUp(RsaPublicKey publicKey);
    // False when the preferences could not be written; the pair then still counts as not backed up.
    QCoro::Task<bool> remember(RsaPublicKey publicKey);

private:
    LocalStorage& m_storage;
};

} // namespace dormelo
