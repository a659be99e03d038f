// Stand-ins for the two stores behind a LocalStorage that count their writes and removals together,
// in the order they happen. The n-th can be refused, and the process can be "killed" after the n-th:
// from then on nothing more reaches the data behind the stores (the preferences file, the wrapped
// secret store), and a fresh LocalStorage over that data reads what the next start would find.
#pragma once

#include "platform/preferences_store.h"
#include "platform/secret_store.h"

#include <QSet>
#include <QStringList>
#include <memory>

namespace dormelo::test {

class StoreScript {
public:
    // The n-th write or removal (counted from 1) is refused.
    void refuse(int n) { m_refused.insert(n); }
    // Every write and removal from the n-th on is refused.
    void refuseFrom(int n) { m_refusedFrom = n; }
    // Nothing after the n-th write or removal reaches the data (0: nothing at all).
    void killAfter(int n) { m_killedAfter = n; }

    // Counts one write or removal, described as "secret write private_key" and the like; true when
    // it may reach the data.
    bool admit(const QString& operation);
    // Every operation so far, those that did not reach the data marked so.
    [[nodiscard]] const QStringList& log() const { return m_log; }
    // Whether this operation reached the data.
    [[nodiscard]] bool applied(const QString& operation) const { return m_applied.contains(operation); }

private:
    QSet<int> m_refused;
    int m_refusedFrom = 0;
    int m_killedAfter = -1;
    int m_count = 0;
    QStringList m_log;
    QSet<QString> m_applied;
};

class ScriptedSecretStore final : public SecretStore {
public:
    ScriptedSecretStore(std::shared_ptr<SecretStore> backing, std::shared_ptr<StoreScript> script);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

private:
    std::shared_ptr<SecretStore> m_backing;
    std::shared_ptr<StoreScript> m_script;
};

// The real preferences file. A write that does not reach it keeps the change in memory for this run
// and leaves the file as it was, as a write that the disk refuses does.
class ScriptedPreferencesStore final : public PreferencesStore {
public:
    ScriptedPreferencesStore(QString folder, std::shared_ptr<StoreScript> script);

    QCoro::Task<bool> set(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

private:
    std::shared_ptr<StoreScript> m_script;
};

} // namespace dormelo::test
