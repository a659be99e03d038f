// Test entry point for everything that touches Qt: one QApplication for the whole program, so
// coroutines, sockets, QML and widgets have an event loop to run on.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Without a display (CI, test discovery) Qt would abort; the offscreen platform needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Halvren GmbH");
    QApplication::setApplicationName("Dormelo Decoder Tool Tests");
    return RUN_ALL_TESTS();
}
