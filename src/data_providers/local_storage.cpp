/*
 * Sends each key to one of two stores, chosen by its membership in protectedKeys. Reads of a
 * protected key try the keyring first and fall back to the preferences; a successful keyring write
 * then clears the plain copy, and a removal goes to both stores. The process shares one instance,
 * built on first use unless a test has put its own there.
 */
#include "data_providers/local_storage.h"

#include "core/build_settings_qt.h"
#include "data_providers/storage_keys.h"

namespace dormelo {
namespace {

std::unique_ptr<LocalStorage>& sharedInstance() {
    static std::unique_ptr<LocalStorage> instance;
    return instance;
}

} // namespace

const QStringList LocalStorage::protectedKeys = {QString::fromLatin1(storage_keys::apiToken),
                                                 QString::fromLatin1(storage_keys::privateKey),
                                                 QString::fromLatin1(storage_keys::olderPrivateKeys)};

LocalStorage& LocalStorage::instance() {
    auto& storage = sharedInstance();
    if (!storage) {
        const QString service = build::text(build::productName);
        storage = std::make_unique<LocalStorage>(PreferencesStore::createDefault(),
                                                 std::make_shared<KeychainSecretStore>(service));
    }
    return *storage;
}

// Destroys the previous storage, so references taken earlier from instance() dangle. Passing null
// makes the next instance() build the default again.
void LocalStorage::setInstanceForTesting(std::unique_ptr<LocalStorage> storage) {
    sharedInstance() = std::move(storage);
}

LocalStorage::LocalStorage(std::shared_ptr<PreferencesStore> preferences,
                           std::shared_ptr<SecretStore> secrets)
    : m_preferences(std::move(preferences))
    , m_secrets(std::move(secrets)) {}

QCoro::Task<std::optional<QString>> LocalStorage::get(QString key) {
    if (protectedKeys.contains(key)) {
        // Awaited before it is tested (see core/run_in_background.h).
        std::optional<QString> secret = co_await m_secrets->read(key);
        if (secret) {
            co_return secret;
        }
    }
    co_return co_await m_preferences->get(key);
}

// A failed keyring read is returned at once, without the fallback that get makes: an empty result
// from the preferences would otherwise pass for "no value".
QCoro::Task<SecretStore::CheckedRead> LocalStorage::getChecked(QString key) {
    if (protectedKeys.contains(key)) {
        SecretStore::CheckedRead secret = co_await m_secrets->readChecked(key);
        if (secret.value || secret.failed) {
            co_return secret;
        }
    }
    std::optional<QString> value = co_await m_preferences->get(key);
    co_return SecretStore::CheckedRead{std::move(value), false};
}

QCoro::Task<bool> LocalStorage::set(QString key, QString value) {
    if (protectedKeys.contains(key)) {
        // The keyring is written first, so when it refuses, a plain copy survives and get still
        // finds it.
        const bool written = co_await m_secrets->write(key, value);
        // A copy left in the clear by an earlier installation must not outlive the move.
        if (written) {
            co_await m_preferences->remove(key);
        }
        co_return written;
    }
    co_return co_await m_preferences->set(key, value);
}

// Both stores are tried even when the keyring fails. A plain copy left behind would come back
// through the fallback in get.
QCoro::Task<bool> LocalStorage::remove(QString key) {
    bool secretRemoved = true;
    if (protectedKeys.contains(key)) {
        secretRemoved = co_await m_secrets->remove(key);
    }
    const bool removed = co_await m_preferences->remove(key);
    co_return removed&& secretRemoved;
}

} // namespace dormelo
