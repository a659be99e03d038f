#include "app/startup.h"

#include "platform/crash_reporter.h"

#include <QFileInfo>
#include <cstdio>
#include <exception>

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

int failStartup(std::exception_ptr failure) {
    CrashReporter& reporter = CrashReporter::instance();
    const bool kept = reporter.keepForNextStart(std::move(failure));
    std::fputs(kept
                   ? "Das Programm konnte nicht gestartet werden. Ein Fehlerbericht wird beim nächsten Start "
                     "gesendet.\n"
                   : "Das Programm konnte nicht gestartet werden.\n",
               stderr);
    std::fflush(stderr);
    // Reports kept by earlier starts went out as this one began; they get a short while for their
    // answer, and whatever is not answered by then is sent again at the next start.
    reporter.finishSending(startupSendBound);
    return 1;
}

} // namespace dormelo
