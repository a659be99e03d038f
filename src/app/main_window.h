// The root view: creates the four shared repositories, the themes, and the one window whose
// content the app-wide state chooses.
#pragma once

#include "core/errors.h"
#include "pages/components/theme_controller.h"
#include "pages/main_window/state/container_hand_over.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "repositories/repository_registry.h"

#include <QQmlApplicationEngine>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QQuickWindow;

namespace dormelo {

// Gives an engine the QML modules, and the repositories and theme that every page reaches for.
void setUpQmlEngine(QQmlEngine& engine, RepositoryRegistry& registry, ThemeController& theme);
// The repositories over the process-wide Api, LocalStorage and PackageInfoProvider, with the key
// store over that LocalStorage and the system's dialogs and browser.
std::unique_ptr<RepositoryRegistry> createSharedRepositories();

// Where a QML type of one of the tool's modules is served from, e.g. moduleUrl("LoginPage").
[[nodiscard]] QUrl moduleUrl(const QString& type, const QString& module = QStringLiteral("Dormelo"));

// The window's QML did not load: a defect of the build or of the installed Qt modules.
class WindowLoadError : public Error {
public:
    explicit WindowLoadError(const std::string& message = {})
        : Error("WindowLoadError", message) {}
};

class MainWindow {
public:
    // Throws WindowLoadError when the window cannot be built.
    explicit MainWindow(std::optional<QString> filePath);
    // For tests: other repositories, a fixed theme, another window.
    MainWindow(std::optional<QString> filePath, std::unique_ptr<RepositoryRegistry> registry,
               std::unique_ptr<ThemeController> theme, const QUrl& root = defaultRoot());

    [[nodiscard]] static QUrl defaultRoot();
    ~MainWindow();

    [[nodiscard]] QQuickWindow* window() const;

    // Brings the window to the front, out of the task bar if it was minimised.
    void raise();
    // A container handed over by a second start: the window comes forward and the workflow opens it.
    void openFile(const QString& path);
    [[nodiscard]] QQmlApplicationEngine& engine() { return m_engine; }
    [[nodiscard]] ThemeController& theme() { return *m_theme; }

private:
    std::unique_ptr<RepositoryRegistry> m_registry;
    std::unique_ptr<ThemeController> m_theme;
    ContainerHandOver m_handOver;
    // The app-wide view-model outlives the engine and every page that reaches it.
    MainAppViewModel m_mainApp;
    QQmlApplicationEngine m_engine;
};

} // namespace dormelo
