// The physician's RSA key pair: generation, the text records in local storage, the backup text.
#pragma once

#include "container/rsa_key.h"
#include "core/listener_list.h"
#include "data_providers/local_storage.h"
#include "data_providers/storage_keys.h"
#include "platform/fortuna_random.h"
#include "repositories/key_record.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dormelo {

// Why a key pair could not be stored.
enum class KeySaveFailure {
    none,
    publicRecord,  // the preferences file refused the public key record
    privateRecord, // the keyring is missing or refused the private key record (or the older keys)
};

struct KeySaveResult {
    KeySaveFailure failure = KeySaveFailure::none;
    // A failed save found a pair stored before it, and that pair is still the stored one.
    bool previousPairKept = false;

    [[nodiscard]] bool saved() const { return failure == KeySaveFailure::none; }
    bool operator==(const KeySaveResult&) const = default;
};

class KeyManagementRepository {
public:
    static constexpr const char* privateKeyStorageKey = storage_keys::privateKey;
    static constexpr const char* publicKeyStorageKey = storage_keys::publicKey;
    // The private key records of replaced pairs, newest first: a JSON array of record texts.
    static constexpr const char* olderPrivateKeysStorageKey = storage_keys::olderPrivateKeys;

    KeyManagementRepository(LocalStorage& storage, std::shared_ptr<SecureRandom> secureRandom);

    // A fresh generator seeded from the operating system.
    static std::shared_ptr<SecureRandom> _getSecureRandom();

    // 4096-bit modulus, e = 65537; takes seconds. Safe on a worker thread.
    RsaKeyPair createKeyPair();

    // The key record text and its errors: see key_record.h.
    static QString encode(const RsaKey& key);
    static RsaKey decode(const QString& text);

    // Replaces the stored pair all or nothing. A different private key stored now is first kept
    // among the older keys; then the public record is written, then the private record, which is
    // the commit. A failure before the commit puts the public record back as it was, and never
    // touches the private entry: whatever fails, the pair stored before is still the stored pair.
    QCoro::Task<KeySaveResult> storeKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey);
    // Called after storeKeys has written a whole pair (generated or imported), so that a page that
    // waits for a key pair goes on. Returns the id for removeKeysStoredListener.
    int addKeysStoredListener(std::function<void()> listener);
    void removeKeysStoredListener(int id);
    // storeKeys reporting only whether both records were written.
    QCoro::Task<bool> saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey);
    QCoro::Task<std::optional<RsaPrivateKey>> getPrivateKey();
    QCoro::Task<std::optional<RsaPublicKey>> getPublicKey();
    // The public half of the stored pair, nothing without a private key: the only public key that
    // may leave this computer. The stored private key decides; a public record that is missing or
    // belongs to another key (a save cut short between its two writes) is derived from it anew and
    // written back as far as the store allows.
    QCoro::Task<std::optional<RsaPublicKey>> getPairedPublicKey();
    // The private keys of replaced pairs, newest first, without records that cannot be read. They
    // only open containers made before their pair was replaced; none becomes the current key again.
    QCoro::Task<std::vector<RsaPrivateKey>> getOlderPrivateKeys();
    // What may open a public-key container: the current private key, then the older ones newest
    // first, each once. Empty when no current key is stored.
    QCoro::Task<std::vector<RsaPrivateKey>> getDecryptionKeys();
    // The current pair only; the older keys stay.
    QCoro::Task<bool> deleteKeys();
    // {"private_key": record, "public_key": record} of the current pair (the public record as
    // getPairedPublicKey gives it), or nothing without a private key.
    QCoro::Task<std::optional<QString>> exportKeyPair();
    // False, and nothing written, when the two halves do not belong together.
    QCoro::Task<bool> importKeyPair(QString text);
    // The pair of a backup text; the errors of decode for a text that is not a backup.
    [[nodiscard]] static RsaKeyPair readBackup(const QString& text);

    // See keysBelongTogether.
    [[nodiscard]] static bool belongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey);

private:
    QCoro::Task<std::optional<RsaKey>> _getKey(QString name);
    // The public record that belongs to the private key: the stored one, or one derived anew.
    QCoro::Task<QString> _pairedPublicRecord(RsaPrivateKey privateKey);
    // Puts a replaced private key record at the front of the older keys; true when stored.
    QCoro::Task<bool> _keepAsOlderKey(QString privateRecord);
    // Back to the public record stored before a save (none: no record).
    QCoro::Task<void> _restorePublicRecord(std::optional<QString> previous);

    LocalStorage& m_storage;
    std::shared_ptr<SecureRandom> m_secureRandom;
    ListenerList<> m_keysStoredListeners;
};

} // namespace dormelo
