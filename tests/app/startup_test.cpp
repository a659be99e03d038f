// The start-up rules for the command line, and that the window comes up whatever it holds.
#include "app/main_window.h"
#include "app/startup.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "platform/crash_reporter.h"
#include "support/account_fixture.h"
#include "support/crash_intake_server.h"
#include "support/quick_driver.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sstream>

namespace dormelo {
namespace {

TEST(Startup, TheContainerPathIsExactlyOneArgumentNamingAFile) {
    QTemporaryDir dir;
    const QString container = dir.filePath(QStringLiteral("tagebuch.nocta"));
    const QString other = dir.filePath(QStringLiteral("notiz.txt"));
    // The files stay empty, since only their existence matters here. Each QFile closes at the end
    // of its pass.
    for (const QString& path : {container, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString missing = dir.filePath(QStringLiteral("fehlt.nocta"));

    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    // A file counts whatever its extension, so notiz.txt is accepted. The folder exists but is not
    // a file, and the same container given twice is still two arguments; both yield nothing. The
    // last two entries are an overlong name and one with control characters, which must yield
    // nothing rather than throw.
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
        // The line gives only the number of arguments, never their text: the container given twice
        // yields "args: 2".
        EXPECT_EQ(argumentsLine(c.arguments), QStringLiteral("args: ") + QString::number(c.arguments.size()));
    }
}

TEST(Startup, AFailingServiceIsNamedOnceAndStartUpGoesOn) {
    EXPECT_TRUE(registerService("Test", [] {}));
    testing::internal::CaptureStderr();
    // The exception must not leave registerService. It comes back as false, with the service's
    // name and the exception's text on a single line of stderr.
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
    auto* mainApp = PerEngine<MainAppViewModel>::of(&window.engine());
    ASSERT_NE(mainApp, nullptr);
    EXPECT_EQ(mainApp->screen(), MainAppViewModel::Login);
}

// What a second start hands over: the window comes forward, and its HandOver offers the container,
// also one that was handed over before.
TEST(MainWindow, AHandedOverContainerBringsTheWindowForwardAndReachesItsHandOver) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Fenster.qml"));
    QFile file(root);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\n"
               "import Dormelo\n"
               "Window {\n"
               "    property var seen: []\n"
               "    Connections {\n"
               "        target: HandOver\n"
               "        function onArrived() { seen = seen.concat(HandOver.take()) }\n"
               "    }\n"
               "}\n");
    file.close();
    test::AccountFixture account;
    MainWindow window(std::nullopt, account.registry(), std::make_unique<ThemeController>(false),
                      QUrl::fromLocalFile(root));
    QQuickWindow* shown = window.window();
    ASSERT_NE(shown, nullptr);

    shown->showMinimized();
    window.openFile(QStringLiteral("/daten/Bericht.nocta"));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->windowStates() & Qt::WindowMinimized);
    window.openFile(QStringLiteral("/daten/Bericht.nocta"));
    EXPECT_EQ(shown->property("seen").toStringList(),
              QStringList({QStringLiteral("/daten/Bericht.nocta"), QStringLiteral("/daten/Bericht.nocta")}));

    shown->hide();
    window.raise();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->property("seen").toStringList().size(), 2) << "a raise opens nothing";
}

// The state can change before the window has finished loading; the login page is still built only
// once, so the stored sign-in is checked once and no late second check changes the screen.
TEST(MainWindow, AStoredSignInIsCheckedOnceAtStart) {
    test::AccountFixture account;
    account.signedInAccount(/*verified=*/false);
    const QString tokenKey = QString::fromLatin1(ClientRepository::tokenKey);
    // Reads made before the window exists are subtracted, so only those caused by the window
    // count.
    const int before = account.secrets->reads(tokenKey);
    MainWindow window(std::nullopt, account.registry(), std::make_unique<ThemeController>(false));
    test::QuickDriver ui(window.window());
    // The button appears once the stored sign-in has been found unverified. Waiting for it makes
    // sure that the check has run before the reads are counted.
    ASSERT_NE(ui.item(QStringLiteral("checkAgainButton"), 10000), nullptr);
    EXPECT_EQ(account.secrets->reads(tokenKey) - before, 1);
}

// A file manager hands over several containers while the physician still confirms the e-mail
// address: all of them wait for the workflow screen, beside the one named at start-up. One handed
// over there joins those open.
TEST(MainWindow, EveryHandedOverContainerIsAddedToTheOpenOnes) {
    test::AccountFixture account;
    account.signedInAccount(/*verified=*/false);
    QTemporaryDir dir;
    const auto container = [&](const QString& name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    };
    MainWindow window(container(QStringLiteral("Start.nocta")), account.registry(),
                      std::make_unique<ThemeController>(false));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    test::QuickDriver ui(window.window());
    ASSERT_NE(ui.item(QStringLiteral("checkAgainButton"), 10000), nullptr);
    window.openFile(container(QStringLiteral("A.nocta")));
    window.openFile(container(QStringLiteral("B.nocta")));

    account.backend.verify(account.email);
    ui.click(QStringLiteral("checkAgainButton"));
    const auto listed = [&](qsizetype count) {
        return test::waitUntil([&] { return ui.all(QStringLiteral("containerEntry")).size() == count; },
                               10000);
    };
    EXPECT_TRUE(listed(3));
    window.openFile(container(QStringLiteral("C.nocta")));
    EXPECT_TRUE(listed(4));
}

// The lines of console output that are the tool's own, not the crash reporter's diagnostics.
std::vector<std::string> ownLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so a line
        // that merely mentions the prefix further on is kept.
        if (line.rfind("[crash reporter]", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A window that cannot be built ends the start with exit code 1 and one German line. The process
// ends before its event loop would send the crash report, so the next start sends it.
TEST(Startup, AWindowThatDoesNotLoadEndsTheStartAndTheNextStartReportsIt) {
    QTemporaryDir dir;
    test::CrashIntakeServer server;
    CrashReporter& reporter = CrashReporter::instance();
    reporter.setPendingFolder(dir.filePath(QStringLiteral("pending")));
    const struct {
        const char* name;
        QByteArray qml;
    } cases[] = {
        {"a QML error", "import QtQuick\nWindow { nichtVorhanden: 1 }\n"},
        {"no window", "import QtQuick\nItem {}\n"},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = dir.filePath(QStringLiteral("Fenster.qml"));
        QFile file(root);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.qml);
        file.close();
        reporter.start(server.dsn());

        test::AccountFixture account;
        std::exception_ptr failure;
        try {
            MainWindow window(std::nullopt, account.registry(), std::make_unique<ThemeController>(false),
                              QUrl::fromLocalFile(root));
        } catch (const WindowLoadError&) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure);
        testing::internal::CaptureStderr();
        // Told as the message box would (on a desktop it waits for someone to press OK).
        QStringList told;
        EXPECT_EQ(failStartup(failure, [&told](const QString& text) { told.append(text); }), 1);
        EXPECT_EQ(
            ownLines(testing::internal::GetCapturedStderr()),
            std::vector<std::string>{
                "Das Programm konnte nicht gestartet werden. Ein Fehlerbericht wird beim nächsten Start "
                "gesendet."});
        EXPECT_EQ(told, QStringList{QStringLiteral("Das Programm konnte nicht gestartet werden. Ein "
                                                   "Fehlerbericht wird beim nächsten Start gesendet.")});
        QTest::qWait(100);
        EXPECT_EQ(server.requests().size(), sent);

        reporter.start(server.dsn());
        ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == sent + 1; }));
        const test::Envelope envelope = test::CrashIntakeServer::parseEnvelope(server.requests()[sent].body);
        ++sent;
        ASSERT_NE(envelope.item("event"), nullptr);
        const QJsonObject exception = QJsonDocument::fromJson(envelope.item("event")->payload)
                                          .object()
                                          .value("exception")
                                          .toObject()
                                          .value("values")
                                          .toArray()
                                          .at(0)
                                          .toObject();
        EXPECT_EQ(exception.value("type").toString(), "dormelo::WindowLoadError");
    }

    // Without a report server there is nothing to keep, and the line promises nothing.
    reporter.start(QString());
    testing::internal::CaptureStderr();
    QStringList told;
    EXPECT_EQ(failStartup(std::make_exception_ptr(WindowLoadError("kein Fenster")),
                          [&told](const QString& text) { told.append(text); }),
              1);
    EXPECT_EQ(ownLines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"Das Programm konnte nicht gestartet werden."});
    EXPECT_EQ(told, QStringList{QStringLiteral("Das Programm konnte nicht gestartet werden.")});
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("pending"))).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace dormelo
