// The root view: creates the four shared repositories, the themes, and the one window whose
// content the app-wide state chooses.
#pragma once

#include "app/theme_controller.h"
#include "core/errors.h"
#include "repositories/repository_registry.h"

#include <QQmlApplicationEngine>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QQuickWindow;

namespace dormelo {

// Registers every view-model with QML; safe to call more than once.
void registerQmlTypes();
// Gives an engine the repositories and theme that every page reaches for.
void setUpQmlEngine(QQmlEngine& engine, RepositoryRegistry& registry, ThemeController& theme);
// The four repositories over the process-wide Api, LocalStorage and PackageInfoProvider.
std::unique_ptr<RepositoryRegistry> createSharedRepositories();

// The window's QML did not load: a defect of the build or of the installed Qt modules.
DORMELO_DECLARE_FAILURE(WindowLoadError, Error);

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
    QQmlApplicationEngine m_engine;
};

} // namespace dormelo
