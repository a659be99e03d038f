/*
 * Builds the tool's one window and what its QML depends on. The repositories, the theme, the
 * container hand-over and the app-wide view-model are attached to the QML engine first, then the
 * root QML is loaded, and a load that yields no window ends in an exception. Later calls find the
 * window through the engine's root objects, and a container path given at start or by a later
 * start goes through the same hand-over object.
 */
#include "app/main_window.h"

#include "core/per_engine.h"
#include "data_providers/api.h"
#include "data_providers/local_storage.h"
#include "data_providers/package_info_provider.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "repositories/ad_repository.h"
#include "repositories/app_info_repository.h"
#include "repositories/client_repository.h"
#include "repositories/gdt_settings.h"
#include "repositories/key_backup_ledger.h"
#include "repositories/key_management_repository.h"
#include "repositories/settings_repository.h"

#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in statically.
Q_IMPORT_QML_PLUGIN(DormeloPlugin)
Q_IMPORT_QML_PLUGIN(Dormelo_ComponentsPlugin)

namespace dormelo {

void setUpQmlEngine(QQmlEngine& engine, RepositoryRegistry& registry, ThemeController& theme) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    PerEngine<RepositoryRegistry>::attach(engine, registry);
    theme.attachTo(engine);
}

std::unique_ptr<RepositoryRegistry> createSharedRepositories() {
    // The one place that takes the process-wide instances; every holder gets them from here.
    auto client = std::make_shared<ClientRepository>(Api::instance(), LocalStorage::instance());
    auto ad = std::make_shared<AdRepository>(Api::instance(), client);
    auto appInfo = std::make_shared<AppInfoRepository>(PackageInfoProvider::instance());
    auto settings = std::make_shared<SettingsRepository>(LocalStorage::instance());
    RepositoryRegistry::Platform platform{
        .keys = std::make_shared<KeyManagementRepository>(LocalStorage::instance(),
                                                          KeyManagementRepository::_getSecureRandom()),
        .dialogs = FileDialogs::instance(),
        .urls = UrlLauncher::instance(),
        .backups = std::make_shared<KeyBackupLedger>(LocalStorage::instance()),
        .gdt = std::make_shared<GdtSettingsRepository>(LocalStorage::instance()),
    };
    // client is moved only here, after ad was built from it, so both work on the same repository.
    return std::make_unique<RepositoryRegistry>(std::move(client), std::move(ad), std::move(appInfo),
                                                std::move(settings), std::move(platform));
}

MainWindow::MainWindow(std::optional<QString> filePath)
    : MainWindow(std::move(filePath), createSharedRepositories(), std::make_unique<ThemeController>(true)) {}

// Without a path the hand-over starts with an empty list. m_mainApp reads from m_registry because
// the parameter is already moved from, so m_registry must stay declared before it.
MainWindow::MainWindow(std::optional<QString> filePath, std::unique_ptr<RepositoryRegistry> registry,
                       std::unique_ptr<ThemeController> theme, const QUrl& root)
    : m_registry(std::move(registry))
    , m_theme(std::move(theme))
    , m_handOver(filePath ? QStringList{*filePath} : QStringList{})
    , m_mainApp(std::make_shared<MainAppCubit>(m_registry->clientRepository())) {
    // All attaching comes before load(), which creates the root objects that look these up.
    setUpQmlEngine(m_engine, *m_registry, *m_theme);
    m_handOver.attachTo(m_engine);
    fireAndForget(m_mainApp.cubit()->load());
    PerEngine<MainAppViewModel>::attach(m_engine, m_mainApp);
    m_engine.load(root);
    // Also null when the first root object is not a QQuickWindow.
    if (window() == nullptr) {
        // The engine has written the QML errors to the console already.
        throw WindowLoadError("no window from " + root.toString().toStdString());
    }
}

QUrl MainWindow::defaultRoot() {
    return moduleUrl(QStringLiteral("MainWindow"));
}

// Members go in reverse order of declaration: the engine with its QML objects first, the registry
// last.
MainWindow::~MainWindow() = default;

// Dots in the module become folders: type "Card" in "Dormelo.Components" gives
// qrc:/qt/qml/Dormelo/Components/Card.qml.
QUrl moduleUrl(const QString& type, const QString& module) {
    return QUrl(QStringLiteral("qrc:/qt/qml/%1/%2.qml")
                    .arg(QString(module).replace(QLatin1Char('.'), QLatin1Char('/')), type));
}

QQuickWindow* MainWindow::window() const {
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

void MainWindow::raise() {
    QQuickWindow* shown = window();
    if (shown == nullptr) {
        return;
    }
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    shown->setWindowStates(shown->windowStates() & ~Qt::WindowMinimized);
    shown->show();
    shown->raise();
    shown->requestActivate();
}

void MainWindow::openFile(const QString& path) {
    raise();
    m_handOver.handOver(path);
}

} // namespace dormelo
