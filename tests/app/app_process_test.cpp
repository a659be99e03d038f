// The real program started the way a double-click or a command line starts it: whatever the
// arguments, it writes its one start-up line and keeps its window open; a second start hands over
// to the first and ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

    for (const QStringList& arguments : {QStringList{container}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess second;
        session.start(second, arguments);
        ASSERT_TRUE(second.waitForFinished(15000)) << "a second window stays open";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_FALSE(second.readAllStandardError().contains("args:")) << "no window was built";
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

} // namespace
