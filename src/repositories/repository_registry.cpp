/*
 * Holds shared parts for the screens and hands them out by reference. The platform's parts may be
 * absent: construction accepts null, and the accessor throws when the part is first asked for.
 */
#include "repositories/repository_registry.h"

#include "core/errors.h"

#include <string>

namespace dormelo {

namespace {
// The reference returned is the registry's own member, so it must not outlive the registry; copy
// the pointer to keep the part longer.
template <typename T>
const std::shared_ptr<T>& required(const std::shared_ptr<T>& part, const char* name) {
    if (!part) {
        throw StateError(std::string("the repository registry has no ") + name);
    }
    return part;
}
} // namespace

// Nothing is checked here. The four repositories are returned by their accessors as they came,
// null included.
RepositoryRegistry::RepositoryRegistry(std::shared_ptr<ClientRepository> client,
                                       std::shared_ptr<AdRepository> ad,
                                       std::shared_ptr<AppInfoRepository> appInfo,
                                       std::shared_ptr<SettingsRepository> settings, Platform platform,
                                       QObject* parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_ad(std::move(ad))
    , m_appInfo(std::move(appInfo))
    , m_settings(std::move(settings))
    , m_platform(std::move(platform)) {}

// The empty Platform makes all five accessors below throw.
RepositoryRegistry::RepositoryRegistry(std::shared_ptr<ClientRepository> client,
                                       std::shared_ptr<AdRepository> ad,
                                       std::shared_ptr<AppInfoRepository> appInfo,
                                       std::shared_ptr<SettingsRepository> settings)
    : RepositoryRegistry(std::move(client), std::move(ad), std::move(appInfo), std::move(settings),
                         Platform{}) {}

// Without a key store the message reads "the repository registry has no key store".
const std::shared_ptr<KeyManagementRepository>& RepositoryRegistry::keyRepository() const {
    return required(m_platform.keys, "key store");
}
const std::shared_ptr<KeyBackupLedger>& RepositoryRegistry::keyBackupLedger() const {
    return required(m_platform.backups, "key backup ledger");
}
const std::shared_ptr<FileDialogs>& RepositoryRegistry::fileDialogs() const {
    return required(m_platform.dialogs, "file dialogs");
}
const std::shared_ptr<UrlLauncher>& RepositoryRegistry::urlLauncher() const {
    return required(m_platform.urls, "URL launcher");
}

// This part defaults to null in Platform, so it can be absent while the other four are set.
const std::shared_ptr<GdtSettingsRepository>& RepositoryRegistry::gdtSettingsRepository() const {
    return required(m_platform.gdt, "GDT settings");
}

} // namespace dormelo
