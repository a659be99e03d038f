// A start of the tool without its window, for the tests of starts at the same moment:
//   single_instance_start NAME START_AT [PATH]
// waits until START_AT (milliseconds since the epoch), then starts as the tool does and prints one
// line: "handed over", "alone" or "listening". The one that listens then prints "open PATH" for its
// own path and for every path handed to it, and runs until it is killed (at most a minute).
// With DORMELO_TAKE_AFTER_MS it takes hand-overs only that long after it began listening, as a
// window that is still being built (printing "taking" then); with DORMELO_FAIL_AFTER_MS it never
// takes them and prints "failed" after that long, as a start that fails, ending 3 s later.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3 || arguments.size() > 4) {
        return 2;
    }
    const qint64 startAt = arguments.at(2).toLongLong();
    QThread::msleep(
        static_cast<unsigned long>(std::max<qint64>(0, startAt - QDateTime::currentMSecsSinceEpoch())));
    const std::optional<QString> path = arguments.size() == 4 ? std::optional(arguments.at(3)) : std::nullopt;

    dormelo::SingleInstance instance(arguments.at(1));
    switch (instance.start(path)) {
    case dormelo::SingleInstance::Start::handedOver:
        print(QStringLiteral("handed over"));
        return 0;
    case dormelo::SingleInstance::Start::alone:
        print(QStringLiteral("alone"));
        return 1;
    case dormelo::SingleInstance::Start::listening:
        break;
    }
    print(QStringLiteral("listening"));
    if (path) {
        print(QStringLiteral("open ") + *path);
    }
    QObject::connect(&instance, &dormelo::SingleInstance::openRequested,
                     [](const QString& handed) { print(QStringLiteral("open ") + handed); });
    QObject::connect(&instance, &dormelo::SingleInstance::raiseRequested,
                     [] { print(QStringLiteral("raise")); });
    if (qEnvironmentVariableIsSet("DORMELO_FAIL_AFTER_MS")) {
        // As the tool fails: it stops listening, then takes a while to report before it ends.
        QTimer::singleShot(qEnvironmentVariableIntValue("DORMELO_FAIL_AFTER_MS"), &app, [&app, &instance] {
            instance.close();
            print(QStringLiteral("failed"));
            QTimer::singleShot(3000, &app, [&app] { app.exit(1); });
        });
    } else {
        QTimer::singleShot(qEnvironmentVariableIntValue("DORMELO_TAKE_AFTER_MS"), &instance, [&instance] {
            print(QStringLiteral("taking"));
            instance.takeHandOvers();
        });
    }
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
