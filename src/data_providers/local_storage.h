// The one per-user key-value store of texts. Secrets go to the protected store, everything else to
// the plain preferences file; callers never choose.
#pragma once

#include "platform/preferences_store.h"
#include "platform/secret_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dormelo {

class LocalStorage {
public:
    // Created on first use: the user's preferences file and the system keyring.
    static LocalStorage& instance();
    // Tests only, before or between uses.
    static void setInstanceForTesting(std::unique_ptr<LocalStorage> storage);

    LocalStorage(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecretStore> secrets);

    // The text under the key; for a protected key also one that an earlier installation left in
    // the plain preferences.
    QCoro::Task<std::optional<QString>> get(QString key);
    // get, telling a keyring that did not answer from a key without a value; for keys that are
    // about to be replaced, where "nothing there" must be known, not guessed.
    QCoro::Task<SecretStore::CheckedRead> getChecked(QString key);
    // True when the value was written to disk (or, for a protected key, to the keyring).
    QCoro::Task<bool> set(QString key, QString value);
    // True when the removal was written (also when the key had no entry).
    QCoro::Task<bool> remove(QString key);

    static const QStringList protectedKeys;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<SecretStore> m_secrets;
};

} // namespace dormelo
