// The real program started the way a double-click or a command line starts it: whatever the
// arguments, it writes its one start-up line and keeps its window open.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(AppProcess, StartsWithAnyCommandLine) {
    QTemporaryDir home;
    const std::vector<QStringList> commandLines = {
        {},
        {QStringLiteral("/nicht/vorhanden.nocta")},
        {QString(20000, QLatin1Char('x'))},
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\u00e4\u00f6\u00fc \u65e5\u672c")},
    };
    for (const QStringList& arguments : commandLines) {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(DORMELO_APP_PATH), arguments);
        ASSERT_TRUE(app.waitForStarted());
        // Still running after a moment: the window is up and waiting for the physician.
        EXPECT_FALSE(app.waitForFinished(3000)) << app.readAllStandardError().toStdString();
        app.kill();
        app.waitForFinished();
        const QString output = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(output.contains(QStringLiteral("args: %1").arg(arguments.size())))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral(".qml:"))) << "QML failed to load:\n"
                                                               << output.toStdString();
    }
}

} // namespace
