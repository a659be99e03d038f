/*
 * Puts one script in front of two stores: each write or removal first asks the shared StoreScript,
 * whose single count gives the order across both. A secret change that is not admitted returns
 * false without touching the backing store. A preferences change that is not admitted still runs
 * the real code, but with its folder renamed away.
 */
#include "support/scripted_stores.h"

#include <QDir>
#include <gtest/gtest.h>

namespace dormelo::test {
namespace {

// The folder of the preferences file moved aside for one write: the store then cannot write it.
class FolderAside {
public:
    explicit FolderAside(QString folder)
        : m_folder(std::move(folder))
        , m_aside(m_folder + QStringLiteral(".aside")) {
        m_moved = QDir().rename(m_folder, m_aside);
        if (!m_moved) {
            ADD_FAILURE() << "the preferences folder could not be moved aside";
        }
    }
    // Moves back only what was moved, so a failed rename in the constructor does not lead to a
    // second one here.
    ~FolderAside() {
        if (m_moved) {
            QDir().rename(m_aside, m_folder);
        }
    }
    FolderAside(const FolderAside&) = delete;
    FolderAside& operator=(const FolderAside&) = delete;

private:
    // Must stay declared before m_aside, whose initializer reads it.
    QString m_folder;
    QString m_aside;
    bool m_moved = false;
};

} // namespace

bool StoreScript::admit(const QString& operation) {
    ++m_count;
    // With killAfter(2), operations 1 and 2 pass and the third is the first one lost. The count
    // goes on after the kill, so later operations are still logged. An operation both killed and
    // refused is logged as killed.
    const bool killed = m_killedAfter >= 0 && m_count > m_killedAfter;
    const bool refused = m_refused.contains(m_count) || (m_refusedFrom > 0 && m_count >= m_refusedFrom);
    if (killed) {
        m_log.append(operation + QStringLiteral(" (after the kill)"));
    } else if (refused) {
        m_log.append(operation + QStringLiteral(" (refused)"));
    } else {
        m_log.append(operation);
        m_applied.insert(operation);
    }
    return !killed && !refused;
}

ScriptedSecretStore::ScriptedSecretStore(std::shared_ptr<SecretStore> backing,
                                         std::shared_ptr<StoreScript> script)
    : m_backing(std::move(backing))
    , m_script(std::move(script)) {}

// Reads bypass the script: they are not counted or logged, and they still work after the kill.
QCoro::Task<std::optional<QString>> ScriptedSecretStore::read(QString name) {
    co_return co_await m_backing->read(name);
}

QCoro::Task<bool> ScriptedSecretStore::write(QString name, QString value) {
    const bool admitted = m_script->admit(QStringLiteral("secret write ") + name);
    if (!admitted) {
        co_return false;
    }
    co_return co_await m_backing->write(name, value);
}

QCoro::Task<bool> ScriptedSecretStore::remove(QString name) {
    const bool admitted = m_script->admit(QStringLiteral("secret remove ") + name);
    if (!admitted) {
        co_return false;
    }
    co_return co_await m_backing->remove(name);
}

ScriptedPreferencesStore::ScriptedPreferencesStore(QString folder, std::shared_ptr<StoreScript> script)
    : PreferencesStore(std::move(folder))
    , m_script(std::move(script)) {}

QCoro::Task<bool> ScriptedPreferencesStore::set(QString name, QString value) {
    // Loaded while the folder is in place.
    const std::optional<QString> before = co_await PreferencesStore::get(name);
    static_cast<void>(before);
    const bool admitted = m_script->admit(QStringLiteral("preferences write ") + name);
    if (admitted) {
        co_return co_await PreferencesStore::set(name, value);
    }
    // The guard lives until the awaited call has finished, so the folder is away for the whole
    // write and back before the caller goes on. The result is the base class's own, not a fixed
    // false.
    const FolderAside aside(folder());
    co_return co_await PreferencesStore::set(name, value);
}

QCoro::Task<bool> ScriptedPreferencesStore::remove(QString name) {
    // As in set(), the read has to come before the folder can be moved, or the base class would
    // look for a file that is not there.
    const std::optional<QString> before = co_await PreferencesStore::get(name);
    static_cast<void>(before);
    const bool admitted = m_script->admit(QStringLiteral("preferences remove ") + name);
    if (admitted) {
        co_return co_await PreferencesStore::remove(name);
    }
    const FolderAside aside(folder());
    co_return co_await PreferencesStore::remove(name);
}

} // namespace dormelo::test
