// The real program started the way a double-click or a command line starts it: whatever the
// arguments, it writes its one start-up line and keeps its window open; a second start hands over
// to the first and ends; the crash reports of starts that fail arrive at a later start.
#include "platform/single_instance.h"
#include "support/crash_intake_server.h"
#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A session of its own: a running tool outside the test is never reached, nor one of another test.
// On Windows the hand-over pipe is named after the user and the data lie under APPDATA: the session
// has a user name of its own, which this process takes too (to find the pipe), and its own APPDATA.
class Session {
public:
    Session() {
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#ifdef Q_OS_WIN
        qputenv("USERNAME",
                QStringLiteral("dormelo-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128)).toUtf8());
        m_pipe = QStringLiteral("\\\\.\\pipe\\") + dormelo::SingleInstance::defaultName();
#endif
    }

    void start(QProcess& app, const QStringList& arguments,
               const QString& program = QStringLiteral(DORMELO_APP_PATH),
               const std::map<QString, QString>& more = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#ifdef Q_OS_WIN
        environment.insert(QStringLiteral("APPDATA"), QDir::toNativeSeparators(m_home.path()));
        // Where the reporting tool keeps its reports (Windows has no variable for the local data).
        environment.insert(QStringLiteral("DORMELO_TEST_PENDING_FOLDER"),
                           QDir(m_home.path()).filePath(QStringLiteral("crash-reports")));
#else
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
#endif
        for (const auto& [name, value] : more) {
            environment.insert(name, value);
        }
        app.setProcessEnvironment(environment);
        app.start(program, arguments);
    }

    // The first start's socket (pipe on Windows), once it listens.
    [[nodiscard]] bool listening() const {
#ifdef Q_OS_WIN
        return ::WaitNamedPipeW(m_pipe.toStdWString().c_str(), 1) != 0;
#else
        return !QDir(m_runtime.path()).isEmpty(QDir::System);
#endif
    }

    [[nodiscard]] QString folder() const {
        return m_home.path();
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QString m_pipe;
};

TEST(AppProcess, StartsWithAnyCommandLine) {
    const Session session;
    const std::vector<QStringList> commandLines = {
        {},
        {QStringLiteral("/nicht/vorhanden.nocta")},
        {QString(20000, QLatin1Char('x'))},
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\u00e4\u00f6\u00fc \u65e5\u672c")},
    };
    for (const QStringList& arguments : commandLines) {
        QProcess app;
        session.start(app, arguments);
        ASSERT_TRUE(app.waitForStarted());
        // Still running after a moment: the window is up and waiting for the physician.
        EXPECT_FALSE(app.waitForFinished(3000)) << app.readAllStandardError().toStdString();
        // Killed: the next start finds the socket of a crashed run and opens its window all the same.
        app.kill();
        app.waitForFinished();
        const QString output = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(output.contains(QStringLiteral("args: %1").arg(arguments.size())))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral(".qml:"))) << "QML failed to load:\n"
                                                               << output.toStdString();
    }
}

TEST(AppProcess, ASecondStartHandsOverToTheFirstAndEnds) {
    const Session session;
    const QString container = QDir(session.folder()).filePath(QStringLiteral("Bericht.nocta"));
    QFile file(container);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess first;
    session.start(first, {});
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 100 && !session.listening(); ++i) {
        ASSERT_FALSE(first.waitForFinished(100)) << first.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(session.listening());

    QByteArray firstOutput;
    const struct {
        QStringList arguments;
        QByteArray received;
    } starts[] = {
        {{container}, "handed over: container"},
        {{}, "handed over: raise"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.arguments.join(' ').toStdString());
        QProcess second;
        session.start(second, start.arguments);
        ASSERT_TRUE(second.waitForFinished(15000)) << "a second window stays open";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_FALSE(second.readAllStandardError().contains("args:")) << "no window was built";
        // The first window took it.
        for (int i = 0; i < 100 && !firstOutput.contains(start.received); ++i) {
            first.waitForReadyRead(100);
            firstOutput += first.readAllStandardError();
        }
        EXPECT_EQ(firstOutput.count(start.received), 1) << firstOutput.toStdString();
    }
    EXPECT_FALSE(firstOutput.contains(container.toUtf8())) << "the path stays out of the output";
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// A file manager's multi-selection: one start per container, all at the same moment.
TEST(AppProcess, StartsAtTheSameMomentOpenOneWindowThatTakesEveryContainer) {
    const Session session;
    constexpr int starts = 4;
    std::vector<std::unique_ptr<QProcess>> apps;
    for (int i = 0; i < starts; ++i) {
        const QString container = QDir(session.folder()).filePath(QStringLiteral("Tagebuch %1.nocta").arg(i));
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        apps.push_back(std::make_unique<QProcess>());
        session.start(*apps.back(), {container});
    }
    const auto ended = [&] {
        return std::count_if(apps.begin(), apps.end(),
                             [](const auto& app) { return app->state() == QProcess::NotRunning; });
    };
    for (int i = 0; i < 300 && ended() < starts - 1; ++i) {
        apps[i % starts]->waitForFinished(100);
    }
    QProcess* window = nullptr;
    for (const auto& app : apps) {
        if (app->state() != QProcess::NotRunning) {
            EXPECT_EQ(window, nullptr) << "a second window stays open";
            window = app.get();
            continue;
        }
        EXPECT_EQ(app->exitCode(), 0) << app->readAllStandardError().toStdString();
        EXPECT_FALSE(app->readAllStandardError().contains("args:")) << "no window was built";
    }
    ASSERT_NE(window, nullptr);
    QByteArray output;
    for (int i = 0; i < 100 && output.count("handed over: container") < starts - 1; ++i) {
        window->waitForReadyRead(100);
        output += window->readAllStandardError();
    }
    EXPECT_EQ(output.count("handed over: container"), starts - 1) << output.toStdString();
    for (const auto& app : apps) {
        app->kill();
        app->waitForFinished();
    }
}

// The reports kept in the session's per-user data, waiting for a later start.
QStringList keptReports(const Session& session) {
    QStringList reports;
    QDirIterator files(session.folder(), {QStringLiteral("*.envelope")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        reports << files.next();
    }
    return reports;
}

// Each report the intake got, once: event id -> the type of its failure.
std::map<QString, QString> receivedReports(const dormelo::test::CrashIntakeServer& intake) {
    std::map<QString, QString> reports;
    for (const auto& request : intake.requests()) {
        const auto envelope = dormelo::test::CrashIntakeServer::parseEnvelope(request.body);
        const auto* event = envelope.item(QStringLiteral("event"));
        const QJsonObject failure = QJsonDocument::fromJson(event ? event->payload : QByteArray())
                                        .object()[QStringLiteral("exception")][QStringLiteral("values")][0]
                                        .toObject();
        reports[envelope.header.value(QStringLiteral("event_id")).toString()] =
            failure.value(QStringLiteral("type")).toString();
    }
    return reports;
}

// A start that fails (here: the window's QML does not load, as in a damaged installation) ends with
// its crash report kept; a later start sends it and removes it only once the intake has answered. Two
// failing starts in a row, then a good one: both reports arrive. While a start runs the intake either
// answers (this test's event loop turns) or stays silent (it does not); between the starts nothing
// turns.
TEST(AppProcess, ReportsOfFailedStartsArriveAtALaterStart) {
    for (const bool intakeAnswersDuringStarts : {true, false}) {
        SCOPED_TRACE(intakeAnswersDuringStarts ? "the intake answers at once" : "the intake answers later");
        const Session session;
        dormelo::test::CrashIntakeServer intake;
        const std::map<QString, QString> reporting = {
            {QStringLiteral("DORMELO_TEST_CRASH_REPORT_DSN"), intake.dsn()}};
        // A window whose QML does not load, as in a damaged installation.
        QTemporaryDir damaged;
        QFile root(damaged.filePath(QStringLiteral("Fenster.qml")));
        ASSERT_TRUE(root.open(QIODevice::WriteOnly));
        root.write("import QtQuick\nWindow { nichtVorhanden: 1 }\n");
        root.close();
        std::map<QString, QString> broken = reporting;
        broken[QStringLiteral("DORMELO_TEST_WINDOW_ROOT")] = root.fileName();

        for (int failing = 1; failing <= 2; ++failing) {
            SCOPED_TRACE(failing);
            QProcess app;
            QElapsedTimer took;
            took.start();
            session.start(app, {}, QStringLiteral(DORMELO_REPORTING_APP_PATH), broken);
            ASSERT_TRUE(app.waitForStarted());
            if (intakeAnswersDuringStarts) {
                ASSERT_TRUE(
                    dormelo::test::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 30000));
            } else {
                ASSERT_TRUE(app.waitForFinished(30000));
            }
            // A report of the earlier start that gets no answer holds up the end only briefly.
            EXPECT_LT(took.elapsed(), 15000);
            const QString output = QString::fromUtf8(app.readAllStandardError());
            EXPECT_EQ(app.exitCode(), 1) << output.toStdString();
            EXPECT_TRUE(
                output.contains(QStringLiteral("Ein Fehlerbericht wird beim nächsten Start gesendet.")))
                << output.toStdString();
            // What this start kept, and what the earlier one kept unless its report was answered.
            EXPECT_EQ(keptReports(session).size(), failing == 2 && !intakeAnswersDuringStarts ? 2 : 1);
        }

        QProcess good;
        session.start(good, {}, QStringLiteral(DORMELO_REPORTING_APP_PATH), reporting);
        ASSERT_TRUE(good.waitForStarted());
        EXPECT_TRUE(dormelo::test::waitUntil(
            [&] { return receivedReports(intake).size() == 2 && keptReports(session).isEmpty(); }, 20000))
            << receivedReports(intake).size() << " reports arrived, " << keptReports(session).size()
            << " still kept";
        EXPECT_EQ(good.state(), QProcess::Running) << good.readAllStandardError().toStdString();
        good.kill();
        good.waitForFinished();
        for (const auto& [eventId, type] : receivedReports(intake)) {
            EXPECT_EQ(type, "dormelo::WindowLoadError") << eventId.toStdString();
        }
    }
}

} // namespace
