// A secret store in memory whose next read can be held at a gate: the read takes the entry as it is
// at that moment and answers only when the test opens the gate, as a keyring answer already on its
// way does. Lets a test put a write (a key pair stored in the menu) between a read and its answer.
#pragma once

#include "support/in_memory_secret_store.h"

#include <QHash>
#include <QObject>
#include <optional>

namespace dormelo::test {

class GatedSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    // The next read of this name is held until open() is called.
    void holdNextRead(const QString& name) { m_heldName = name; }
    [[nodiscard]] bool isHolding() const { return m_holding; }
    void open();
    // How often this name was read.
    [[nodiscard]] int readsOf(const QString& name) const { return m_reads.value(name); }

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

Q_SIGNALS:
    void opened();

private:
    InMemorySecretStore m_entries;
    std::optional<QString> m_heldName;
    bool m_holding = false;
    QHash<QString, int> m_reads;
};

} // namespace dormelo::test
