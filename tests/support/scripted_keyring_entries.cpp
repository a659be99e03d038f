/*
 * Keeps entries in a map and counts each read, write and removal that arrives before the kill, so
 * that a script can pick the n-th one to fail. Refused writes and removals count too, and their
 * sum decides when the kill takes effect. The helper at the end writes through the plain
 * interface, so a script also acts on its part and header writes.
 */
#include "support/scripted_keyring_entries.h"

namespace dormelo::test {

QCoro::Task<KeyringEntries::ReadResult> ScriptedKeyringEntries::read(QString name) {
    // The kill is tested first, so later reads are not counted. A script value of 0 never matches,
    // because the count is at least 1 here.
    if (killed() || ++m_reads == m_failRead) {
        co_return ReadResult{std::nullopt, true};
    }
    const auto it = m_entries.constFind(name);
    co_return ReadResult{it == m_entries.cend() ? std::nullopt : std::optional(*it), false};
}

QCoro::Task<bool> ScriptedKeyringEntries::write(QString name, QString value) {
    if (killed()) {
        co_return false;
    }
    ++m_writes;
    if (m_writes == m_failWrite) {
        co_return false;
    }
    // A damaged write still reports success: "abcde" is kept as "ab".
    m_entries.insert(name, m_writes == m_damageWrite ? value.left(value.size() / 2) : value);
    co_return true;
}

QCoro::Task<bool> ScriptedKeyringEntries::remove(QString name) {
    if (killed()) {
        co_return false;
    }
    ++m_removals;
    if (m_removals == m_failRemoval) {
        co_return false;
    }
    m_entries.remove(name);
    co_return true;
}

void ScriptedKeyringEntries::restart() {
    m_writes = m_removals = m_reads = 0;
    m_failWrite = m_failRemoval = m_failRead = m_damageWrite = 0;
    m_killAfter = -1;
}

QCoro::Task<bool> writeAsInstalledVersion(KeyringEntries& entries, QString name, QString value) {
    if (value.toUtf8().size() <= KeychainSecretStore::maxPartBytes) {
        co_return co_await entries.write(name, value);
    }
    const QStringList parts = KeychainSecretStore::splitIntoParts(value, KeychainSecretStore::maxPartBytes);
    // The header is written last, so when a part fails the bare name still holds what it held
    // before.
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const bool written = co_await entries.write(
            name + QStringLiteral(".part") + QString::number(index + 1), parts.at(index));
        if (!written) {
            co_return false;
        }
    }
    co_return co_await entries.write(name, QLatin1String(KeychainSecretStore::partHeader) +
                                               QString::number(parts.size()));
}

} // namespace dormelo::test
