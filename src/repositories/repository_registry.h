// What every screen's state holder is built from: the shared repositories, the key store and the
// system's dialogs and browser. The window creates them once and attaches them to its engine, where
// QML reaches them as the singleton RepositoryRegistry; a QML-created view-model hands them to its
// holder. Holders fetch nothing process-wide themselves.
#pragma once

#include <QObject>
#include <memory>

namespace dormelo {

class AdRepository;
class AppInfoRepository;
class ClientRepository;
class FileDialogs;
class GdtSettingsRepository;
class KeyBackupLedger;
class KeyManagementRepository;
class SettingsRepository;
class UrlLauncher;

class RepositoryRegistry : public QObject {
    Q_OBJECT

public:
    // The key store, its backup bookkeeping and the system's dialogs and browser; a page that
    // needs one that is missing fails to build its holder.
    struct Platform {
        std::shared_ptr<KeyManagementRepository> keys;
        std::shared_ptr<FileDialogs> dialogs;
        std::shared_ptr<UrlLauncher> urls;
        std::shared_ptr<KeyBackupLedger> backups;
        // The connection to the practice software.
        std::shared_ptr<GdtSettingsRepository> gdt = {};
    };

    RepositoryRegistry(std::shared_ptr<ClientRepository> client, std::shared_ptr<AdRepository> ad,
                       std::shared_ptr<AppInfoRepository> appInfo,
                       std::shared_ptr<SettingsRepository> settings, Platform platform,
                       QObject* parent = nullptr);
    // Without the platform's parts (a page that needs one fails to build its holder).
    RepositoryRegistry(std::shared_ptr<ClientRepository> client, std::shared_ptr<AdRepository> ad,
                       std::shared_ptr<AppInfoRepository> appInfo,
                       std::shared_ptr<SettingsRepository> settings);

    [[nodiscard]] const std::shared_ptr<ClientRepository>& clientRepository() const { return m_client; }
    [[nodiscard]] const std::shared_ptr<AdRepository>& adRepository() const { return m_ad; }
    [[nodiscard]] const std::shared_ptr<AppInfoRepository>& appInfoRepository() const { return m_appInfo; }
    [[nodiscard]] const std::shared_ptr<SettingsRepository>& settingsRepository() const { return m_settings; }
    // These throw StateError when the registry was built without them.
    [[nodiscard]] const std::shared_ptr<KeyManagementRepository>& keyRepository() const;
    [[nodiscard]] const std::shared_ptr<KeyBackupLedger>& keyBackupLedger() const;
    [[nodiscard]] const std::shared_ptr<FileDialogs>& fileDialogs() const;
    [[nodiscard]] const std::shared_ptr<UrlLauncher>& urlLauncher() const;
    [[nodiscard]] const std::shared_ptr<GdtSettingsRepository>& gdtSettingsRepository() const;

private:
    std::shared_ptr<ClientRepository> m_client;
    std::shared_ptr<AdRepository> m_ad;
    std::shared_ptr<AppInfoRepository> m_appInfo;
    std::shared_ptr<SettingsRepository> m_settings;
    Platform m_platform;
};

} // namespace dormelo
