/*
 * Counts and forwards reads to an in-memory store and, for one chosen name, suspends the coroutine
 * on the opened() signal; writes and removals pass straight through, so they can finish while a
 * read is held.
 */
#include "support/gated_secret_store.h"

#include "core/errors.h"

#include <QCoro/QCoroSignal>

namespace dormelo::test {

void GatedSecretStore::open() {
    if (!m_holding) {
        throw StateError("no read is being held");
    }
    // Cleared before the signal, so a read resumed by it already finds the gate no longer holding.
    m_holding = false;
    Q_EMIT opened();
}

QCoro::Task<std::optional<QString>> GatedSecretStore::read(QString name) {
    ++m_reads[name];
    std::optional<QString> value = co_await m_entries.read(name);
    if (m_heldName == name) {
        // Disarmed on use: a second read of the same name passes unless it is armed again.
        m_heldName.reset();
        m_holding = true;
        co_await qCoro(this, &GatedSecretStore::opened);
    }
    co_return value;
}

QCoro::Task<bool> GatedSecretStore::write(QString name, QString value) {
    return m_entries.write(std::move(name), std::move(value));
}

QCoro::Task<bool> GatedSecretStore::remove(QString name) {
    return m_entries.remove(std::move(name));
}

} // namespace dormelo::test
