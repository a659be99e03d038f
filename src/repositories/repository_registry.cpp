#include "repositories/repository_registry.h"

#include "core/errors.h"

#include <QQmlEngine>
#include <QVariant>

namespace dormelo {

namespace {
constexpr const char* engineProperty = "dormeloRepositoryRegistry";
}

RepositoryRegistry::RepositoryRegistry(std::shared_ptr<ClientRepository> client,
                                       std::shared_ptr<AdRepository> ad,
                                       std::shared_ptr<AppInfoRepository> appInfo,
                                       std::shared_ptr<SettingsRepository> settings, QObject* parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_ad(std::move(ad))
    , m_appInfo(std::move(appInfo))
    , m_settings(std::move(settings)) {}

void RepositoryRegistry::attachTo(QQmlEngine& engine) {
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

RepositoryRegistry& RepositoryRegistry::of(const QObject* qmlObject) {
    QQmlEngine* engine = qmlEngine(qmlObject);
    auto* registry =
        engine ? qobject_cast<RepositoryRegistry*>(engine->property(engineProperty).value<QObject*>())
               : nullptr;
    if (registry == nullptr) {
        throw StateError("no repository registry attached to the QML engine");
    }
    return *registry;
}

} // namespace dormelo
