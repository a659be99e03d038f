// The whole run of the tool, from the hand-over to a running instance to the end of the window's
// event loop. main() runs it with the settings of the build.
#pragma once

#include "app/main_window.h"
#include "app/startup.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace dormelo {

struct ApplicationSettings {
    // Where crash reports go; empty: reporting is off.
    QString crashReportDsn;
    // The window's QML.
    QUrl windowRoot = MainWindow::defaultRoot();
    // How a failed start is told beyond its console line (failStartup).
    std::function<void(const QString&)> tellFailedStart = showStartupFailure;
};

// Start-up: the hand-over to a running instance, platform services, crash reporting, the update
// check, the optional container path, and the one window. Returns the process's exit code.
int runApplication(int& argc, char** argv, const ApplicationSettings& settings);

} // namespace dormelo
