#include "app/startup.h"

#include "platform/crash_reporter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dormelo {

std::optional<QString> startupFilePath(const QStringList& arguments) {
    if (arguments.size() != 1) {
        return std::nullopt;
    }
    const QFileInfo info(arguments.first());
    if (!info.exists() || !info.isFile()) {
        return std::nullopt;
    }
    return arguments.first();
}

QString argumentsLine(const QStringList& arguments) {
    return QStringLiteral("args: ") + QString::number(arguments.size());
}

bool registerService(const char* name, const std::function<void()>& setUp) {
    try {
        setUp();
        return true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Dienst \"%s\" konnte nicht eingerichtet werden: %s\n", name, failure.what());
    } catch (...) {
        std::fprintf(stderr, "Dienst \"%s\" konnte nicht eingerichtet werden.\n", name);
    }
    return false;
}

void showStartupFailure([[maybe_unused]] const QString& text) {
#ifdef Q_OS_WIN
    // The program has no console there: without a message box a failed start just ends.
    const std::wstring message = text.toStdWString();
    const std::wstring title = QCoreApplication::applicationName().toStdWString();
    ::MessageBoxW(nullptr, message.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
#endif
}

int failStartup(std::exception_ptr failure, const std::function<void(const QString&)>& tell) {
    CrashReporter& reporter = CrashReporter::instance();
    const bool kept = reporter.keepForNextStart(std::move(failure));
    const char* line = kept ? "Das Programm konnte nicht gestartet werden. Ein Fehlerbericht wird beim "
                              "nächsten Start gesendet."
                            : "Das Programm konnte nicht gestartet werden.";
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    tell(QString::fromUtf8(line));
    // Reports kept by earlier starts went out as this one began; they get a short while for their
    // answer, and whatever is not answered by then is sent again at the next start.
    reporter.finishSending(startupSendBound);
    return 1;
}

} // namespace dormelo
