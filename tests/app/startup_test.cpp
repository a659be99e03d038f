// The start-up rules for the command line, and that the window comes up whatever it holds.
#include "app/main_window.h"
#include "app/startup.h"
#include "support/account_fixture.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(Startup, TheContainerPathIsExactlyOneArgumentNamingAFile) {
    QTemporaryDir dir;
    const QString container = dir.filePath(QStringLiteral("tagebuch.nocta"));
    const QString other = dir.filePath(QStringLiteral("notiz.txt"));
    for (const QString& path : {container, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString missing = dir.filePath(QStringLiteral("fehlt.nocta"));

    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{container}, container},
        {{other}, other},
        {{missing}, std::nullopt},
        {{dir.path()}, std::nullopt},
        {{container, container}, std::nullopt},
        {{QString(100000, QLatin1Char('x'))}, std::nullopt},
        {{QStringLiteral("\x01\n")}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startupFilePath(c.arguments), c.expected) << c.arguments.join(' ').left(80).toStdString();
        EXPECT_EQ(argumentsLine(c.arguments), QStringLiteral("args: ") + QString::number(c.arguments.size()));
    }
}

TEST(Startup, AFailingServiceIsNamedOnceAndStartUpGoesOn) {
    EXPECT_TRUE(registerService("Test", [] {}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registerService("Einstellungsspeicher", [] { throw std::runtime_error("kaputt"); }));
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("Einstellungsspeicher"), std::string::npos);
    EXPECT_NE(line.find("kaputt"), std::string::npos);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(MainWindow, OpensWithTheTitleAndTheLoginScreen) {
    test::AccountFixture account;
    MainWindow window(std::nullopt, account.registry(), std::make_unique<ThemeController>(false));
    ASSERT_NE(window.window(), nullptr);
    EXPECT_EQ(window.window()->title(), "Dormelo Decoder Tool");
    auto* mainApp = window.window()->property("mainApp").value<QObject*>();
    ASSERT_NE(mainApp, nullptr);
    EXPECT_EQ(mainApp->property("screen").toString(), "login");
}

} // namespace
} // namespace dormelo
