// The account side of a test: the local backend on a free port, an Api pointed at it, a temp
// preferences folder with an in-memory secret store, and the four shared repositories over them.
// Tests of the whole window point the process-wide Api and LocalStorage there instead.
// Header-only; tests that use it link dormelo_app (or at least dormelo_repositories).
#pragma once

#include "data_providers/api.h"
#include "data_providers/local_storage.h"
#include "data_providers/package_info_provider.h"
#include "platform/file_dialogs.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "platform/url_launcher.h"
#include "repositories/app_info_repository.h"
#include "repositories/client_repository.h"
#include "repositories/gdt_settings.h"
#include "repositories/key_backup_ledger.h"
#include "repositories/key_management_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "support/in_memory_secret_store.h"
#include "support/local_backend.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"

#include <QTemporaryDir>
#include <chrono>
#include <dormelo/build_settings.h>
#include <memory>

namespace dormelo::test {

struct AccountFixture {
    static inline const QString email = QStringLiteral("praxis@example.org");
    static inline const QString password = QStringLiteral("schlafgut123");

    explicit AccountFixture(std::chrono::seconds tokenTtl = std::chrono::seconds(3600))
        : backend(tokenTtl) {}
    AccountFixture(const AccountFixture&) = delete;
    AccountFixture& operator=(const AccountFixture&) = delete;
    ~AccountFixture() {
        if (m_processWide) {
            Api::instance().logout();
            Api::instance().setBaseUrl(
                QString::fromUtf8(build::backendBaseUrl.data(), qsizetype(build::backendBaseUrl.size())));
            LocalStorage::setInstanceForTesting(nullptr);
        }
    }

    LocalBackend backend;
    Api api{backend.baseUrl()};
    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences = std::make_shared<PreferencesStore>(dir.path());
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    LocalStorage storage{preferences, secrets};
    PackageInfoProvider packageInfo{QStringLiteral("1.2.3+45")};
    std::shared_ptr<ClientRepository> clientRepository = std::make_shared<ClientRepository>(api, storage);
    std::shared_ptr<SettingsRepository> settingsRepository = std::make_shared<SettingsRepository>(storage);
    std::shared_ptr<AppInfoRepository> appInfoRepository = std::make_shared<AppInfoRepository>(packageInfo);
    std::shared_ptr<KeyManagementRepository> keyRepository =
        std::make_shared<KeyManagementRepository>(storage, KeyManagementRepository::_getSecureRandom());
    std::shared_ptr<KeyBackupLedger> keyBackupLedger = std::make_shared<KeyBackupLedger>(storage);
    std::shared_ptr<GdtSettingsRepository> gdtSettingsRepository =
        std::make_shared<GdtSettingsRepository>(storage);

    // The registry the window would offer, with the key store over this fixture's storage; `ad` is the
    // advertisement repository where a test has one. Dialogs and browser are the test's, or ones that
    // answer nothing and open nothing.
    std::unique_ptr<RepositoryRegistry> registry(std::shared_ptr<AdRepository> ad = nullptr,
                                                 std::shared_ptr<FileDialogs> dialogs = nullptr,
                                                 std::shared_ptr<UrlLauncher> urls = nullptr) {
        return std::make_unique<RepositoryRegistry>(
            clientRepository, std::move(ad), appInfoRepository, settingsRepository,
            RepositoryRegistry::Platform{
                keyRepository, dialogs ? std::move(dialogs) : std::make_shared<ScriptedFileDialogs>(),
                urls ? std::move(urls) : std::make_shared<RecordingUrlLauncher>(), keyBackupLedger,
                gdtSettingsRepository});
    }

    // Points the process-wide Api and LocalStorage, which the window and its pages' own holders
    // use, at this backend and this preferences folder, with `secretStore` (the in-memory store
    // when null) as the protected store. Undone when the fixture goes.
    void installProcessWide(std::shared_ptr<SecretStore> secretStore = nullptr) {
        Api::instance().logout();
        Api::instance().setBaseUrl(backend.baseUrl());
        LocalStorage::setInstanceForTesting(
            std::make_unique<LocalStorage>(preferences, secretStore ? std::move(secretStore) : secrets));
        m_processWide = true;
    }

    // An account made directly on the server, signed in through the repository.
    QString signedInAccount(bool verified = true) {
        const QString id = backend.createUser(email, password, verified);
        runTask(clientRepository->login(email, password));
        return id;
    }

private:
    bool m_processWide = false;
};

} // namespace dormelo::test
