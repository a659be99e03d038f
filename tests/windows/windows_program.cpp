// The Windows program in its own window, as a physician meets it: the tool's whole start-up
// (runApplication: the hand-over server, the keyring, the window) with this test running inside its
// event loop once the window is up, against a local backend started before the window. Sign-in against the
// local backend, a key pair into the Credential Manager, then a second start of the real program hands a
// container over the named pipe; the window decrypts it and saves the spreadsheet. Run by
// run_windows_program.sh under Wine and Xvfb, which keeps a picture of the screen at each step.
#include "app/application.h"
#include "container/writer/nocta_writer.h"
#include "data_providers/api.h"
#include "data_providers/local_storage.h"
#include "platform/file_dialogs.h"
#include "platform/secret_store.h"
#include "repositories/key_record.h"
#include "support/local_backend.h"
#include "support/quick_driver.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace dormelo {
namespace {

using test::QuickDriver;
using test::waitUntil;

const QString email = QStringLiteral("praxis@example.org");
const QString password = QStringLiteral("schlafgut123");

std::shared_ptr<ScriptedFileDialogs>& dialogs() {
    static std::shared_ptr<ScriptedFileDialogs> instance;
    return instance;
}

// Started before the window, which asks the backend at once.
std::unique_ptr<test::LocalBackend>& backend() {
    static std::unique_ptr<test::LocalBackend> instance;
    return instance;
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of the whole screen by the X server's side (run_windows_program.sh takes it when it
// finds the request file), so that it shows what Wine drew, frame included; and Qt's own.
void picture(QuickDriver& ui, const QString& step) {
    static int pictures = 0;
    const QString name =
        QStringLiteral("windows-program-%1-%2").arg(++pictures, 2, 10, QLatin1Char('0')).arg(step);
    QTest::qWait(300);
    EXPECT_TRUE(ui.screenshot(QuickDriver::screenshotFolder() + QStringLiteral("/%1-qt.png").arg(name)));
    const QString requests = qEnvironmentVariable("DORMELO_SCREEN_SHOT_REQUESTS");
    if (requests.isEmpty()) {
        return;
    }
    const QString request = QDir(requests).filePath(name);
    QFile file(request);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << request.toStdString();
    file.close();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(request); }, 15000)) << "no picture of the screen";
}

TEST(WindowsProgram, SignInKeyPairHandOverDecryptSave) {
    QQuickWindow* window = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = QGuiApplication::topLevelWindows();
            window = windows.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(windows.first());
            return window != nullptr && window->isExposed();
        },
        30000))
        << "the window did not open";
    QuickDriver ui(window);

    backend()->createUser(email, password, true);
    const bool atLogin = ui.item(QStringLiteral("loginForm"), 20000) != nullptr;
    picture(ui, QStringLiteral("start"));
    ASSERT_TRUE(atLogin);
    ui.replaceText(QStringLiteral("emailField"), email);
    ui.replaceText(QStringLiteral("passwordField"), password);
    picture(ui, QStringLiteral("login"));
    ui.click(QStringLiteral("loginButton"));
    ASSERT_NE(ui.item(QStringLiteral("decryptWorkFlowPage"), 20000), nullptr)
        << "the sign-in did not go through";
    EXPECT_TRUE(test::runTask(LocalStorage::instance().get(QStringLiteral("api_token"))).has_value())
        << "no sign-in in the Credential Manager";

    // The workflow offers a key pair at once; it goes into the Credential Manager.
    QQuickItem* offer = ui.message(QStringLiteral("Sie haben noch kein Schlüsselpaar angelegt."), 20000);
    ASSERT_NE(offer, nullptr);
    picture(ui, QStringLiteral("recommend-generate"));
    ui.click(QuickDriver::findVisible(offer, QStringLiteral("messageConfirm")));
    QQuickItem* generated = ui.message(QStringLiteral("Neue Schlüssel erfolgreich erstellt."), 300000);
    ASSERT_NE(generated, nullptr) << "no key pair after five minutes";
    ui.click(QuickDriver::findVisible(generated, QStringLiteral("messageConfirm")));
    ASSERT_TRUE(waitUntil([&] { return !ui.isShown(QStringLiteral("keyWarningButton")); }));
    EXPECT_TRUE(test::runTask(LocalStorage::instance().get(QStringLiteral("private_key"))).has_value())
        << "no private key in the Credential Manager";

    // A container for the account's key, opened by a second start of the real program.
    const nlohmann::ordered_json account = test::runTask(Api::instance().getClient());
    const auto key = std::get<RsaPublicKey>(decodeKeyRecord(account.value("publicKey", std::string())));
    const QByteArray diary = readWhole(QStringLiteral(DORMELO_SOURCE_DIR "/tools/demo/schlaftagebuch.xlsx"));
    ASSERT_FALSE(diary.isEmpty());
    const Bytes container = writePublicKeyContainer(
        std::span(reinterpret_cast<const std::uint8_t*>(diary.constData()), std::size_t(diary.size())), key);
    QTemporaryDir files;
    const QString containerPath = QDir(files.path()).filePath(QStringLiteral("Schlaftagebuch Schulz.nocta"));
    QFile file(containerPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(container.data()), qint64(container.size()));
    file.close();

    QProcess second;
    QElapsedTimer handOver;
    handOver.start();
    second.start(QStringLiteral(DORMELO_APP_PATH), {QDir::toNativeSeparators(containerPath)});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000))
        << "the second start stays open";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    std::printf("second start handed over and ended after %.2f s\n", double(handOver.elapsed()) / 1000);

    ASSERT_NE(ui.item(QStringLiteral("saveButton"), 60000), nullptr) << "the container was not decrypted";
    EXPECT_EQ(ui.text(QStringLiteral("filePathLabel")), QDir::toNativeSeparators(containerPath));
    picture(ui, QStringLiteral("decrypted"));
    const QString target = QDir(files.path()).filePath(QStringLiteral("Schlaftagebuch Schulz.xlsx"));
    dialogs()->answerNext(target);
    ui.click(QStringLiteral("saveButton"));
    ASSERT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("messageLabel")) == QStringLiteral("Entschlüsseln erfolgreich.");
    })) << ui.text(QStringLiteral("messageLabel")).toStdString();
    EXPECT_EQ(readWhole(target), diary) << "the saved spreadsheet differs from the exported one";
    picture(ui, QStringLiteral("saved"));
}

} // namespace
} // namespace dormelo

namespace {

// Runs once the QApplication of runApplication exists: the save dialog answers from the test (the
// system's dialog cannot be driven from inside), and the tests start when the event loop turns.
void startTests() {
    dormelo::dialogs() = std::make_shared<dormelo::ScriptedFileDialogs>();
    dormelo::FileDialogs::setInstance(dormelo::dialogs());
    dormelo::backend() = std::make_unique<dormelo::test::LocalBackend>();
    dormelo::Api::instance().setBaseUrl(dormelo::backend()->baseUrl());
    QTimer::singleShot(0, qApp, [] {
        const int failed = RUN_ALL_TESTS();
        dormelo::backend().reset();
        QCoreApplication::exit(failed == 0 ? 0 : 1);
    });
}

} // namespace
Q_COREAPP_STARTUP_FUNCTION(startTests)

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return dormelo::runApplication(argc, argv, {});
}
