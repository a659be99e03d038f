// The physician's RSA key pair: generation, the text records in local storage, the backup text.
#pragma once

#include "container/rsa_key.h"
#include "core/listener_list.h"
#include "data_providers/local_storage.h"
#include "platform/fortuna_random.h"
#include "repositories/key_record.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace dormelo {

// Why a key pair could not be stored.
enum class KeySaveFailure {
    none,
    publicRecord,  // the preferences file refused the public key record
    privateRecord, // the keyring is missing or refused the private key record
};

class KeyManagementRepository {
public:
    static constexpr const char* privateKeyStorageKey = "private_key";
    static constexpr const char* publicKeyStorageKey = "public_key";

    KeyManagementRepository(LocalStorage& storage, std::shared_ptr<SecureRandom> secureRandom);

    // A fresh generator seeded from the operating system.
    static std::shared_ptr<SecureRandom> _getSecureRandom();

    // 4096-bit modulus, e = 65537; takes seconds. Safe on a worker thread.
    RsaKeyPair createKeyPair();

    // The key record text and its errors: see key_record.h.
    static QString encode(const RsaKey& key);
    static RsaKey decode(const QString& text);

    // Public record first. When either record cannot be written, the public record is removed again
    // before the result is returned (and, after a refused private record, the private entry as far
    // as the keyring allows), so no public key without its private half is left to be uploaded.
    QCoro::Task<KeySaveFailure> storeKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey);
    // Called after storeKeys has written a whole pair (generated or imported), so that a page that
    // waits for a key pair goes on. Returns the id for removeKeysStoredListener.
    int addKeysStoredListener(std::function<void()> listener);
    void removeKeysStoredListener(int id);
    // storeKeys reporting only whether both records were written.
    QCoro::Task<bool> saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey);
    QCoro::Task<std::optional<RsaPrivateKey>> getPrivateKey();
    QCoro::Task<std::optional<RsaPublicKey>> getPublicKey();
    // The stored public key when its private partner is stored too and belongs to it: the only
    // public key that may leave this computer.
    QCoro::Task<std::optional<RsaPublicKey>> getPairedPublicKey();
    QCoro::Task<bool> deleteKeys();
    // {"private_key": record, "public_key": record}, or nothing when either record is missing.
    QCoro::Task<std::optional<QString>> exportKeyPair();
    // False, and nothing written, when the two halves do not belong together.
    QCoro::Task<bool> importKeyPair(QString text);
    // The pair of a backup text; the errors of decode for a text that is not a backup.
    [[nodiscard]] static RsaKeyPair readBackup(const QString& text);

    // See keysBelongTogether.
    [[nodiscard]] static bool belongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey);

private:
    QCoro::Task<std::optional<RsaKey>> _getKey(QString name);

    LocalStorage& m_storage;
    std::shared_ptr<SecureRandom> m_secureRandom;
    ListenerList<> m_keysStoredListeners;
};

} // namespace dormelo
