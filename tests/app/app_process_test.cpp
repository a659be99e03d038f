// The real program started the way a double-click or a command line starts it: whatever the
// arguments, it writes its start-up line and keeps its window open; a second start hands over to
// the first and ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A session of its own: a running tool outside the test is never reached, nor one of another test.
class Session {
public:
    Session() {
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void start(QProcess& app, const QStringList& arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(DORMELO_APP_PATH), arguments);
    }

    // The first start's socket, once it listens.
    [[nodiscard]] bool listening() const { return !QDir(m_runtime.path()).isEmpty(QDir::System); }

    [[nodiscard]] QString folder() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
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

} // namespace
