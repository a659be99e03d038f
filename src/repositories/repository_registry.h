// The four repositories every screen shares. The window creates them once; a QML-created object
// asks for them with RepositoryRegistry::of(this), which finds the registry of its engine.
#pragma once

#include <QObject>
#include <memory>

class QQmlEngine;

namespace dormelo {

class AdRepository;
class AppInfoRepository;
class ClientRepository;
class SettingsRepository;

class RepositoryRegistry : public QObject {
    Q_OBJECT

public:
    RepositoryRegistry(std::shared_ptr<ClientRepository> client, std::shared_ptr<AdRepository> ad,
                       std::shared_ptr<AppInfoRepository> appInfo,
                       std::shared_ptr<SettingsRepository> settings, QObject* parent = nullptr);

    // Makes the registry the one every object created by the engine finds.
    void attachTo(QQmlEngine& engine);
    // The registry of the engine that created qmlObject; a StateError when there is none.
    static RepositoryRegistry& of(const QObject* qmlObject);

    [[nodiscard]] const std::shared_ptr<ClientRepository>& clientRepository() const { return m_client; }
    [[nodiscard]] const std::shared_ptr<AdRepository>& adRepository() const { return m_ad; }
    [[nodiscard]] const std::shared_ptr<AppInfoRepository>& appInfoRepository() const { return m_appInfo; }
    [[nodiscard]] const std::shared_ptr<SettingsRepository>& settingsRepository() const { return m_settings; }

private:
    std::shared_ptr<ClientRepository> m_client;
    std::shared_ptr<AdRepository> m_ad;
    std::shared_ptr<AppInfoRepository> m_appInfo;
    std::shared_ptr<SettingsRepository> m_settings;
};

} // namespace dormelo
