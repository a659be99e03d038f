// Test entry point for everything that touches Qt: one QApplication for the whole program, so
// coroutines, sockets, QML and widgets have an event loop to run on.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Without a display (CI, test discovery) Qt would abort; the offscreen platform needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifdef Q_OS_WIN
    // On Windows the offscreen platform reads fonts only from QT_QPA_FONTDIR (else Qt's own
    // lib/fonts), not from the system: without it the views would have no font at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        qputenv("QT_QPA_FONTDIR",
                QDir::toNativeSeparators(qEnvironmentVariable("WINDIR") + "/Fonts").toUtf8());
    }
#endif
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Halvren GmbH");
    QApplication::setApplicationName("Dormelo Decoder Tool Tests");
    return RUN_ALL_TESTS();
}
