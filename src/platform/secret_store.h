// The per-user protected store for secrets (sign-in token, private key record).
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dormelo {

class SecretStore {
public:
    struct CheckedRead {
        std::optional<QString> value;
        bool failed = false; // the keyring did not answer: the name may well have an entry
    };

    virtual ~SecretStore() = default;

    // Nothing when the name has no entry or no keyring answers.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // read, telling a keyring that did not answer from a name without an entry. Stores that
    // always answer need not override it.
    virtual QCoro::Task<CheckedRead> readChecked(QString name);
    // True when the keyring confirmed the write.
    virtual QCoro::Task<bool> write(QString name, QString value) = 0;
    // True when the name has no entry afterwards (also when it had none).
    virtual QCoro::Task<bool> remove(QString name) = 0;
};

// Single entries of a keyring, one text each: what KeychainSecretStore builds its values from.
class KeyringEntries {
public:
    struct ReadResult {
        std::optional<QString> value;
        bool failed = false; // the keyring did not answer (not a missing entry)
    };

    virtual ~KeyringEntries() = default;

    virtual QCoro::Task<ReadResult> read(QString name) = 0;
    // True when the keyring confirmed the write.
    virtual QCoro::Task<bool> write(QString name, QString value) = 0;
    // True when the name has no entry afterwards (also when it had none).
    virtual QCoro::Task<bool> remove(QString name) = 0;
};

// The operating system's keyring through QtKeychain: Secret Service on Linux, Credential Manager
// on Windows. Never falls back to storing in the clear.
class QtKeychainEntries final : public KeyringEntries {
public:
    explicit QtKeychainEntries(QString service);

    QCoro::Task<ReadResult> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

private:
    QString m_service;
};

// Secrets in the system keyring (or in the given entries).
//
// QtKeychain 0.14 names a Credential Manager entry by its key alone, so every entry name starts
// with the service: the value of "private_key" lies under "<service>/private_key".
//
// Credential Manager refuses secrets above 2,560 bytes, and a private key record is about 5,000
// characters, so long values are split on every platform: the entry under the name then holds
// partHeader, the number of parts and a slot letter ("dormelo-secret-parts:2:a"), and the parts lie
// under "<entry>.a.part1" ... A new value goes into the other slot and the header switches last,
// so a write that fails or is cut off at any point leaves the old value whole.
//
// Installed versions for Linux wrote under the bare name, with parts "<name>.part1" ... and a header
// without a slot. Reading a name that has no entry of its own moves such a value over; removing a
// name removes both. No version wrote bare names on Windows, where such a name is not the tool's:
// QtKeychain names a credential by its key alone, so "api_token" there is shared by every program
// that uses QtKeychain. The store reads, writes and removes only its own names there.
class KeychainSecretStore final : public SecretStore {
public:
    static constexpr int maxPartBytes = 2560;
    static constexpr const char* partHeader = "dormelo-secret-parts:";

    enum class BareNames { ofInstalledVersions, notTheTools };
#ifdef Q_OS_WIN
    static constexpr BareNames bareNamesHere = BareNames::notTheTools;
#else
    static constexpr BareNames bareNamesHere = BareNames::ofInstalledVersions;
#endif

    explicit KeychainSecretStore(QString service);
    KeychainSecretStore(std::shared_ptr<KeyringEntries> entries, QString service,
                        BareNames bareNames = bareNamesHere);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<CheckedRead> readChecked(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

    // Splits a value into pieces of at most maxBytes bytes in UTF-8, never inside a character.
    [[nodiscard]] static QStringList splitIntoParts(const QString& value, int maxBytes);
    // The keyring entry that holds the name's value, or the header of its parts.
    [[nodiscard]] QString entryName(const QString& name) const;

private:
    struct StoredValue {
        std::optional<QString> head;  // the entry itself: the value or a header
        std::optional<QString> value; // nothing when missing or incomplete
        bool failed = false;
    };
    struct Parts {
        int count = 0;
        QString slot; // empty in the format of installed versions
    };

    // Nothing when the entry holds a plain value or is missing.
    [[nodiscard]] static std::optional<Parts> parseHeader(const std::optional<QString>& head);
    [[nodiscard]] static QStringList partNames(const QString& entry, const std::optional<Parts>& parts);

    QCoro::Task<StoredValue> readValue(QString entry);
    // head: what the entry holds now.
    QCoro::Task<bool> writeValue(QString entry, QString value, std::optional<QString> head);
    QCoro::Task<bool> removeValue(QString entry);
    QCoro::Task<bool> removeEntries(QStringList names);
    QCoro::Task<void> moveFromBareName(QString name, StoredValue old);

    std::shared_ptr<KeyringEntries> m_entries;
    QString m_service;
    BareNames m_bareNames;
};

} // namespace dormelo
