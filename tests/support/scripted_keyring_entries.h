// Keyring entries kept in memory, for the tests of what KeychainSecretStore builds on them: the
// n-th write, removal or read can be made to fail, a write can be kept damaged, and the process
// can "die" after the n-th change. Counting starts at construction and at restart().
#pragma once

#include "platform/secret_store.h"

#include <QMap>

namespace dormelo::test {

class ScriptedKeyringEntries final : public KeyringEntries {
public:
    QCoro::Task<ReadResult> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

    // Refused and not applied.
    void failWrite(int n) { m_failWrite = n; }
    void failRemoval(int n) { m_failRemoval = n; }
    void failRead(int n) { m_failRead = n; }
    // Confirmed, but the entry keeps only the first half of the value.
    void damageWrite(int n) { m_damageWrite = n; }
    // After the n-th write or removal nothing reaches the keyring any more, and every operation
    // fails: the process was killed there.
    void killAfterChanges(int n) { m_killAfter = n; }

    // The next process: the entries as they are, no script, counts from zero.
    void restart();

    [[nodiscard]] int writes() const { return m_writes; }
    [[nodiscard]] int removals() const { return m_removals; }
    [[nodiscard]] int reads() const { return m_reads; }
    [[nodiscard]] int changes() const { return m_writes + m_removals; }
    [[nodiscard]] const QMap<QString, QString>& entries() const { return m_entries; }

private:
    [[nodiscard]] bool killed() const { return m_killAfter >= 0 && changes() >= m_killAfter; }

    QMap<QString, QString> m_entries;
    int m_writes = 0;
    int m_removals = 0;
    int m_reads = 0;
    int m_failWrite = 0;
    int m_failRemoval = 0;
    int m_failRead = 0;
    int m_damageWrite = 0;
    int m_killAfter = -1;
};

// Stores a value the way installed versions did: under the bare name, split into "<name>.part1"
// ... behind the header "dormelo-secret-parts:N" when it is long.
QCoro::Task<bool> writeAsInstalledVersion(KeyringEntries& entries, QString name, QString value);

} // namespace dormelo::test
