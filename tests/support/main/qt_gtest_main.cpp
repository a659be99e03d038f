// Test entry point for everything that touches Qt: one QApplication for the whole program, so
// coroutines, sockets, QML and widgets have an event loop to run on.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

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
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName("Halvren GmbH");
        QApplication::setApplicationName("Dormelo Decoder Tool Tests");
        result = RUN_ALL_TESTS();
    }
#ifdef Q_OS_WIN
    // Everything is reported by now. Under Wine, a normal exit at times never ends: once ExitProcess
    // has stopped the other threads, a library's clean-up at unload waits for one of them (seen in
    // about two of five runs of a test that makes a handout). Ending here skips those clean-ups.
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
