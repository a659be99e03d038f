// The per-user protected store for secrets (sign-in token, private key record).
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace dormelo {

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Nothing when the name has no entry or no keyring answers.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // True when the keyring confirmed the write.
    virtual QCoro::Task<bool> write(QString name, QString value) = 0;
    // True when the name has no entry afterwards (also when it had none).
    virtual QCoro::Task<bool> remove(QString name) = 0;
};

// The operating system's keyring through QtKeychain: Secret Service on Linux, Credential Manager
// on Windows. Never falls back to storing in the clear.
//
// Credential Manager refuses secrets above 2,560 bytes, and a private key record is about 5,000
// characters, so long values are split on every platform: the entry under the name then holds
// partHeader followed by the number of parts, and the parts lie under "<name>.part1" ... "<name>.partN".
class KeychainSecretStore final : public SecretStore {
public:
    static constexpr int maxPartBytes = 2560;
    static constexpr const char* partHeader = "dormelo-secret-parts:";

    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

    // Splits a value into pieces of at most maxBytes bytes in UTF-8, never inside a character.
    [[nodiscard]] static QStringList splitIntoParts(const QString& value, int maxBytes);
    [[nodiscard]] static QString partName(const QString& name, int index);

private:
    struct ReadResult {
        std::optional<QString> value;
        bool failed = false; // the keyring did not answer (not a missing entry)
    };
    QCoro::Task<ReadResult> readEntry(QString name);
    QCoro::Task<bool> writeEntry(QString name, QString value);
    QCoro::Task<bool> removeEntry(QString name);
    // Parts held by the entry under name: 0 when it is a plain value or missing.
    [[nodiscard]] static int partCount(const std::optional<QString>& entry);
    QCoro::Task<bool> removeParts(QString name, int from, int to);

    QString m_service;
};

} // namespace dormelo
