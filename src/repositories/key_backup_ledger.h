// Which keys have a backup outside this computer: the fingerprint of the public key of the pair
// last written to a backup file or read from one, and the fingerprints of every key (current or
// older) any such backup held, kept in the preferences.
#pragma once

#include "container/rsa_key.h"
#include "data_providers/local_storage.h"
#include "data_providers/storage_keys.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

namespace dormelo {

class KeyBackupLedger {
public:
    static constexpr const char* storageKey = storage_keys::backedUpKey;
    // A JSON array of fingerprints; a version that knows only storageKey goes on reading that.
    static constexpr const char* allKeysStorageKey = storage_keys::backedUpKeys;

    explicit KeyBackupLedger(LocalStorage& storage);

    // SHA-256 of the public key record, as lower-case hex.
    [[nodiscard]] static QString fingerprint(const RsaPublicKey& publicKey);
    // The fingerprint of the private key's public half.
    [[nodiscard]] static QString fingerprint(const RsaPrivateKey& privateKey);

    // True when a backup of the pair with this public key was written or the pair came from one,
    // and every one of the older keys was held by such a backup. A pair stored before anything was
    // remembered, or an unreadable entry, counts as not backed up.
    QCoro::Task<bool> isBackedUp(RsaPublicKey publicKey, std::vector<RsaPrivateKey> olderKeys = {});
    // Notes a backup of the pair and older keys. False when the preferences could not be written;
    // the keys then still count as not backed up.
    QCoro::Task<bool> remember(RsaPublicKey publicKey, std::vector<RsaPrivateKey> olderKeys = {});

private:
    LocalStorage& m_storage;
};

} // namespace dormelo
