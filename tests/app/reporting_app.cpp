// The tool as it is built, but reporting its crashes to the address in
// DORMELO_TEST_CRASH_REPORT_DSN, so that a test's intake server takes what real starts send, and
// with the window's QML from DORMELO_TEST_WINDOW_ROOT where that is set, so that a test can have a
// start fail the way a damaged installation makes it fail, without a message box.
#include "app/application.h"
#include "platform/crash_reporter.h"

#include <QtGlobal>

int main(int argc, char** argv) {
    dormelo::ApplicationSettings settings{.crashReportDsn =
                                              qEnvironmentVariable("DORMELO_TEST_CRASH_REPORT_DSN")};
    if (const QString root = qEnvironmentVariable("DORMELO_TEST_WINDOW_ROOT"); !root.isEmpty()) {
        settings.windowRoot = QUrl::fromLocalFile(root);
    }
    // The console line is what the tests read; a message box would wait for someone to press OK.
    settings.tellFailedStart = [](const QString&) {};
    // A test's folder for the kept reports (on Windows the local data folder follows no variable).
    if (const QString folder = qEnvironmentVariable("DORMELO_TEST_PENDING_FOLDER"); !folder.isEmpty()) {
        dormelo::CrashReporter::instance().setPendingFolder(folder);
    }
    return dormelo::runApplication(argc, argv, settings);
}
