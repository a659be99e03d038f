// A secret store that keeps its entries in memory, for tests; writes and removals can be made to
// fail.
#pragma once

#include "platform/secret_store.h"

#include <QMap>

namespace dormelo {

class InMemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

    void setWritesFail(bool fail) { m_writesFail = fail; }
    void setRemovesFail(bool fail) { m_removesFail = fail; }
    [[nodiscard]] const QMap<QString, QString>& entries() const { return m_entries; }
    // How often this entry was asked for.
    [[nodiscard]] int reads(const QString& name) const { return m_reads.value(name); }

private:
    QMap<QString, QString> m_entries;
    QMap<QString, int> m_reads;
    bool m_writesFail = false;
    bool m_removesFail = false;
};

} // namespace dormelo
