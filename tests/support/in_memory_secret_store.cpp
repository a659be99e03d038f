/*
 * Keeps secrets in a map and answers each call without suspending.
 */
#include "support/in_memory_secret_store.h"

namespace dormelo {

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(QString name) {
    // Counted before the lookup, so reads of a missing entry count too.
    ++m_reads[name];
    const auto it = m_entries.constFind(name);
    if (it == m_entries.cend()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<bool> InMemorySecretStore::write(QString name, QString value) {
    // A failing write leaves any earlier value in place.
    if (m_writesFail) {
        co_return false;
    }
    m_entries.insert(name, value);
    co_return true;
}

QCoro::Task<bool> InMemorySecretStore::remove(QString name) {
    if (m_removesFail) {
        co_return false;
    }
    // Removing a name that has no entry still reports success.
    m_entries.remove(name);
    co_return true;
}

} // namespace dormelo
