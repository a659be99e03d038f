// Starts the tool's window as the application does and ends at the first frame that shows the login
// page; prints "cold start to login page: <ms> ms" (from the start of main). Cold: run it with an
// empty XDG_CACHE_HOME, so Qt finds no QML it compiled in an earlier run, and an empty keyring, so
// there is no sign-in to resume: a new temporary folder as XDG_CACHE_HOME, QT_QPA_PLATFORM=offscreen,
// under scripts/with-test-env.
// Time whole processes from outside too (several runs, the median), since the figure leaves out
// what happens before main.
#include "app/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication::setOrganizationName(QStringLiteral("Halvren GmbH"));
    QApplication::setApplicationName(QStringLiteral("Dormelo Decoder Tool cold start"));
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    dormelo::MainWindow window(std::nullopt);
    QQuickWindow* shown = window.window();
    const auto loginShown = [shown] {
        const auto* form = shown->findChild<QQuickItem*>(QStringLiteral("loginForm"));
        return form != nullptr && form->isVisible();
    };
    QObject::connect(shown, &QQuickWindow::frameSwapped, &app, [&] {
        if (loginShown()) {
            std::printf("cold start to login page: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QApplication::exit(0);
        }
    });
    // A frame comes only when something changes; keep asking for one until the page is there.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, shown, &QQuickWindow::update);
    frames.start(1);
    QTimer::singleShot(20000, &app, [shown] {
        for (QQuickItem* item : shown->findChildren<QQuickItem*>()) {
            if (!item->objectName().isEmpty()) {
                std::printf("  %s visible=%d\n", qPrintable(item->objectName()), int(item->isVisible()));
            }
        }
        std::printf("cold start to login page: not reached\n");
        QApplication::exit(1);
    });
    return QApplication::exec();
}
