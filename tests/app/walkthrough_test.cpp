// The real window from a new physician's first start to the patient handout, driven through its
// items the way a physician clicks and types, against the local backend. A picture of every step
// lands in <build>/screenshots/walkthrough-NN-<step>.png.
#include "app/main_window.h"
#include "container/writer/nocta_writer.h"
#include "data_providers/api.h"
#include "handout/pdf_tools.h"
#include "pages/components/theme_controller.h"
#include "pages/decrypt_workflow/state/container_view_model.h"
#include "platform/file_dialogs.h"
#include "platform/secret_store.h"
#include "platform/url_launcher.h"
#include "repositories/gdt_settings.h"
#include "repositories/key_management_repository.h"
#include "repositories/key_record.h"
#include "repositories/settings_repository.h"
#include "support/account_fixture.h"
#include "support/gdt_files.h"
#include "support/quick_driver.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/wait.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace dormelo {
namespace {

using test::AccountFixture;
using test::QuickDriver;
using test::waitUntil;

// What the physician types in the registration form.
const QString practiceName = QStringLiteral("Schlafpraxis Dr. Traum");
const QString practiceAddress = QStringLiteral("Am Bach 2, 50667 Köln");
// The patient's birth date: the password of a password container.
const QString birthDate = QStringLiteral("14.03.1961");

QByteArray readWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The spreadsheet a patient's app exports.
QByteArray diary() {
    static const QByteArray bytes =
        readWhole(QStringLiteral(DORMELO_SOURCE_DIR "/tools/demo/schlaftagebuch.xlsx"));
    return bytes;
}

Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// A sponsor's banner image as the backend would hand it out.
QString writeSponsorImage(const QString& folder) {
    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(QColor(0xfd, 0xf1, 0xdc));
    QPainter painter(&image);
    painter.setPen(QColor(0x5a, 0x3e, 0x1b));
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 0, 0, -50), Qt::AlignCenter,
                     QStringLiteral("Traumweich Kissen"));
    font.setPixelSize(22);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 70, 0, 0), Qt::AlignCenter,
                     QStringLiteral("Erholsamer Schlaf für Ihre Patienten"));
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("sponsor.png"));
    image.save(path);
    return path;
}

class Walkthrough : public ::testing::Test, public AccountFixture {
protected:
    explicit Walkthrough(std::chrono::seconds tokenTtl = std::chrono::seconds(3600),
                         bool takesPictures = true)
        : AccountFixture(tokenTtl)
        , m_takesPictures(takesPictures) {}

    void SetUp() override {
        // Pictures of an earlier run would mix with this run's.
        QDir screenshots(QuickDriver::screenshotFolder());
        for (const QString& old : screenshots.entryList({QStringLiteral("walkthrough-*.png")}, QDir::Files)) {
            if (m_takesPictures) {
                screenshots.remove(old);
            }
        }
        QQuickStyle::setStyle(QStringLiteral("Material"));
        FileDialogs::setInstance(dialogs);
        UrlLauncher::setInstance(browser);
        // The real keyring, under a name of its own so that nothing of a real installation is touched.
        installProcessWide(
            std::make_shared<KeychainSecretStore>(QStringLiteral("Dormelo Decoder Tool walkthrough %1")
                                                      .arg(QUuid::createUuid().toString(QUuid::Id128))));
        window = std::make_unique<MainWindow>(startArgument, createSharedRepositories(),
                                              std::make_unique<ThemeController>(false));
        ASSERT_NE(window->window(), nullptr) << "the main window did not load";
        window->window()->resize(1100, 800);
        ui.setWindow(window->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
        // The keyring outlives the test where it is the user's own.
        for (const QString& key : LocalStorage::protectedKeys) {
            EXPECT_TRUE(test::runTask(LocalStorage::instance().remove(key))) << key.toStdString();
        }
        FileDialogs::setInstance(nullptr);
        UrlLauncher::setInstance(nullptr);
    }

    // The picture of one step, numbered in the order the steps are taken.
    void picture(const QString& step) {
        // The pointer out of the way, so that no button shows its hover shade; dialogs fade in.
        QTest::mouseMove(window->window(), QPoint(1, window->window()->height() - 1));
        QTest::qWait(300);
        const QString name =
            QStringLiteral("walkthrough-%1-%2.png").arg(++pictures, 2, 10, QLatin1Char('0')).arg(step);
        EXPECT_TRUE(ui.screenshot(QuickDriver::screenshotFolder() + QLatin1Char('/') + name))
            << name.toStdString();
    }

    [[nodiscard]] bool shows(const char* objectName, int timeoutMs = 10000) const {
        return ui.item(QLatin1String(objectName), timeoutMs) != nullptr;
    }

    // What the link in the verification e-mail does: hands its token to the backend.
    void confirmEmailFromOutbox() {
        const QString token = backend.latestMailToken(email, QStringLiteral("verification"));
        ASSERT_FALSE(token.isEmpty()) << "no verification e-mail in the outbox";
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(backend.baseUrl() + QStringLiteral("/api/collections/users/confirm-verification")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(
            network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson()));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204)
            << reply->readAll().toStdString();
    }

    // A file the physician received, in the folder of received files.
    QString receive(const QString& name, const Bytes& bytes) {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
                        qint64(bytes.size()));
        return path;
    }

    // "Datei wählen" and the container picked in the file dialog.
    void chooseContainer(const QString& path) {
        dialogs->answerNext(path);
        ASSERT_TRUE(ui.click(QStringLiteral("chooseFileButton"), 10000));
        ASSERT_TRUE(waitUntil([&] {
            return ui.text(QStringLiteral("filePathLabel")) == QDir::toNativeSeparators(path);
        })) << ui.text(QStringLiteral("filePathLabel")).toStdString();
    }

    // "Speichern" with the name typed into the save dialog; the spreadsheet must arrive unchanged.
    void saveAs(const QString& name) {
        const QString target = QDir(files.path()).filePath(name);
        dialogs->answerNext(target);
        ASSERT_TRUE(ui.click(QStringLiteral("saveButton"), 10000));
        ASSERT_TRUE(waitUntil([&] {
            return ui.text(QStringLiteral("messageLabel")) == QStringLiteral("Entschlüsseln erfolgreich.");
        })) << ui.text(QStringLiteral("messageLabel")).toStdString();
        EXPECT_EQ(readWhole(target), diary()) << "the saved spreadsheet differs from the exported one";
    }

    QQuickItem* message(const QString& beginning, int timeoutMs = 10000) const {
        return ui.message(beginning, timeoutMs);
    }

    // Presses a button of the message dialog whose text begins so.
    void answer(const QString& beginning, const char* button) {
        QQuickItem* dialog = message(beginning);
        ASSERT_NE(dialog, nullptr) << "no dialog \"" << beginning.toStdString() << "\"";
        QQuickItem* pressed = QuickDriver::findVisible(dialog, QLatin1String(button));
        ASSERT_NE(pressed, nullptr) << button;
        ui.click(pressed);
        ASSERT_TRUE(waitUntil([&] { return message(beginning, 0) == nullptr; })) << "the dialog stayed open";
    }

    void openMenu() {
        ASSERT_TRUE(ui.click(QStringLiteral("menuButton"), 10000));
        ASSERT_TRUE(shows("profileBox"));
    }

    // A menu entry that asks for a file, the file the physician picks, and the dialog that reports
    // the outcome, closed with "weiter".
    void menuEntryWithFile(const char* entry, const QString& path, const QString& outcome,
                           const QString& step) {
        dialogs->answerNext(path);
        ui.click(QLatin1String(entry));
        ASSERT_NE(message(outcome, 60000), nullptr) << entry;
        picture(step);
        ASSERT_NO_FATAL_FAILURE(answer(outcome, "messageConfirm"));
    }

    // The public key the patients' app finds on the physician's account.
    RsaPublicKey accountKey() {
        const nlohmann::ordered_json record = test::runTask(Api::instance().getClient());
        const std::string text = record.value("publicKey", std::string());
        EXPECT_FALSE(text.empty()) << "no key on the account";
        return std::get<RsaPublicKey>(decodeKeyRecord(text));
    }

    // A public-key container for the account's key: opened without a question, saved unchanged.
    void openAndSavePublicKeyContainer(const QString& name, const QString& step) {
        ASSERT_NO_FATAL_FAILURE(chooseContainer(receive(
            name + QStringLiteral(".nocta"), writePublicKeyContainer(toBytes(diary()), accountKey()))));
        ASSERT_TRUE(shows("saveButton"));
        EXPECT_FALSE(ui.isShown(QStringLiteral("birthDateField")));
        picture(step);
        ASSERT_NO_FATAL_FAILURE(saveAs(name + QStringLiteral(".xlsx")));
    }

    // The entry of the list of open containers that shows this file name; null while none does.
    [[nodiscard]] QQuickItem* listEntry(const QString& name) const {
        for (QQuickItem* entry : ui.all(QStringLiteral("containerEntry"))) {
            const auto* container = entry->property("container").value<ContainerViewModel*>();
            if (container != nullptr && container->name() == name) {
                return entry;
            }
        }
        return nullptr;
    }

    // Whether the list announces the entry so: its name and its state.
    [[nodiscard]] bool listed(const QString& name, const QString& state) const {
        QQuickItem* entry = listEntry(name);
        QAccessibleInterface* accessible = entry ? QAccessible::queryAccessibleInterface(entry) : nullptr;
        return accessible && accessible->text(QAccessible::Name) == name + QStringLiteral(", ") + state;
    }

    void signIn() {
        ASSERT_TRUE(shows("loginForm"));
        ui.replaceText(QStringLiteral("emailField"), email);
        ui.replaceText(QStringLiteral("passwordField"), password);
        ui.click(QStringLiteral("loginButton"));
    }

    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingUrlLauncher> browser = std::make_shared<RecordingUrlLauncher>();
    // Where the physician keeps received containers and saves what comes out of them.
    QTemporaryDir files{QDir::tempPath() + QStringLiteral("/Praxis-XXXXXX")};
    // What the tool is started with.
    std::optional<QString> startArgument;
    std::unique_ptr<MainWindow> window;
    QuickDriver ui;
    int pictures = 0;
    bool m_takesPictures;
};

TEST_F(Walkthrough, FromRegistrationToTheHandout) {
    ASSERT_FALSE(diary().isEmpty());
    // The first start: the login form.
    ASSERT_TRUE(shows("loginForm"));
    picture(QStringLiteral("login"));

    // Registration with every field the form asks for.
    ui.click(QStringLiteral("switchToRegisterButton"));
    ASSERT_TRUE(shows("registerForm"));
    ui.typeText(QStringLiteral("registerEmailField"), email);
    ui.typeText(QStringLiteral("registerPasswordField"), password);
    ui.typeText(QStringLiteral("registerPasswordRepeatField"), password);
    ui.click(QStringLiteral("jobTitleBox"));
    ui.pressKey(Qt::Key_Down);
    ui.pressKey(Qt::Key_Return);
    const QString jobTitle = ui.item(QStringLiteral("jobTitleBox"))->property("currentText").toString();
    ui.typeText(QStringLiteral("displayNameField"), practiceName);
    ui.typeText(QStringLiteral("addressField"), practiceAddress);
    ui.click(QStringLiteral("tosCheckBox"));
    ui.click(QStringLiteral("dataProcessingCheckBox"));
    picture(QStringLiteral("register"));
    ui.click(QStringLiteral("registerButton"));
    ASSERT_TRUE(shows("registerSuccess")) << "the registration did not go through";
    picture(QStringLiteral("registered"));

    // Signing in before the address is confirmed leads to the notice.
    ui.click(QStringLiteral("toLoginButton"));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(shows("waitForValidationView"));
    picture(QStringLiteral("email-not-confirmed"));

    // The link in the e-mail, then "Erneut prüfen": the workflow, with the sponsor's banner.
    ASSERT_NO_FATAL_FAILURE(confirmEmailFromOutbox());
    backend.sponsor(email, writeSponsorImage(files.path()));
    ui.click(QStringLiteral("checkAgainButton"));
    ASSERT_TRUE(shows("decryptWorkFlowPage"));
    ASSERT_TRUE(shows("adImage"));

    // Without a key pair the workflow offers one at once; the warning in the bar says the same.
    const QString recommendGenerate = QStringLiteral("Sie haben noch kein Schlüsselpaar angelegt.");
    ASSERT_NE(message(recommendGenerate), nullptr);
    EXPECT_TRUE(ui.isShown(QStringLiteral("keyWarningButton")));
    picture(QStringLiteral("recommend-generate"));
    ASSERT_NO_FATAL_FAILURE(answer(recommendGenerate, "messageConfirm"));
    // The seconds of generation: the workflow screen says what is going on.
    ASSERT_TRUE(shows("keyGenerationLabel"));
    EXPECT_EQ(ui.text(QStringLiteral("keyGenerationLabel")), QStringLiteral("Schlüsselpaar wird erzeugt …"));
    picture(QStringLiteral("keys-generating"));
    const QString generated = QStringLiteral("Neue Schlüssel erfolgreich erstellt.");
    ASSERT_NE(message(generated, 300000), nullptr) << "no key pair after five minutes";
    picture(QStringLiteral("keys-generated"));
    ASSERT_NO_FATAL_FAILURE(answer(generated, "messageConfirm"));
    EXPECT_TRUE(waitUntil([&] { return !ui.isShown(QStringLiteral("keyWarningButton")); }));
    EXPECT_FALSE(ui.isShown(QStringLiteral("keyGenerationLabel")));

    // A container the patient's app encrypted for the uploaded key.
    ASSERT_NO_FATAL_FAILURE(openAndSavePublicKeyContainer(QStringLiteral("Schlaftagebuch Schulz"),
                                                          QStringLiteral("public-key-container")));
    picture(QStringLiteral("public-key-container-saved"));
    // The saved spreadsheet in its program, and the folder it went to.
    ui.click(QStringLiteral("openSavedFileButton"));
    ui.click(QStringLiteral("openSavedFolderButton"));
    EXPECT_EQ(browser->openedFiles(),
              (QList<QUrl>{QUrl::fromLocalFile(
                               QDir(files.path()).filePath(QStringLiteral("Schlaftagebuch Schulz.xlsx"))),
                           QUrl::fromLocalFile(files.path())}));

    // A password container: the patient's birth date opens it.
    const QString passwordContainer =
        receive(QStringLiteral("Schlaftagebuch Meier.nocta"),
                writePasswordContainer(toBytes(diary()), birthDate.toStdString()));
    ASSERT_NO_FATAL_FAILURE(chooseContainer(passwordContainer));
    ASSERT_TRUE(shows("birthDateField"));
    EXPECT_FALSE(ui.isShown(QStringLiteral("saveButton")));
    ui.typeText(QStringLiteral("birthDateField"), birthDate);
    picture(QStringLiteral("password-container"));
    ui.pressKey(Qt::Key_Return); // as the physician does after typing the date
    ASSERT_TRUE(shows("saveButton"));
    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("Schlaftagebuch Meier.xlsx")));
    picture(QStringLiteral("password-container-saved"));

    // The menu shows the practice as registered; the backup of the key pair goes where the
    // physician saves it.
    ASSERT_NO_FATAL_FAILURE(openMenu());
    EXPECT_EQ(ui.text(QStringLiteral("profileName")), practiceName);
    EXPECT_EQ(ui.text(QStringLiteral("profileAddress")), practiceAddress);
    EXPECT_EQ(ui.text(QStringLiteral("profileJobTitle")), jobTitle);
    // Until its backup is written, the new pair exists only on this computer.
    EXPECT_EQ(ui.text(QStringLiteral("menuBackupMissing")),
              QStringLiteral("Ihr Schlüsselpaar ist noch nicht gesichert."));
    picture(QStringLiteral("menu"));
    const QString backup = QDir(files.path()).filePath(QStringLiteral("Praxis.noctaKey"));
    ASSERT_NO_FATAL_FAILURE(menuEntryWithFile("menuExportKeys", backup,
                                              QStringLiteral("Schlüssel wurden erfolgreich exportiert."),
                                              QStringLiteral("keys-exported")));
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(waitUntil([&] { return !ui.isShown(QStringLiteral("menuBackupMissing")); }));
    EXPECT_TRUE(dialogs->saveRequests().last().proposedName.endsWith(QStringLiteral(".noctaKey")));

    // The legal pages open in the browser.
    ui.click(QStringLiteral("menuTerms"));
    ASSERT_TRUE(waitUntil([&] { return !browser->launched().isEmpty(); }));
    EXPECT_TRUE(browser->launched().last().path().endsWith(QStringLiteral("/terms_and_conditions/")))
        << browser->launched().last().toString().toStdString();

    // Signing out leads back to the login form.
    ui.click(QStringLiteral("menuLogout"));
    ASSERT_TRUE(shows("loginForm"));
    picture(QStringLiteral("signed-out"));

    // As on a new computer: the keyring holds no pair. After signing in the tool offers a new
    // one; the physician declines and restores the backup instead.
    ASSERT_TRUE(test::runTask(
        KeyManagementRepository(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom())
            .deleteKeys()));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(shows("decryptWorkFlowPage"));
    ASSERT_NO_FATAL_FAILURE(answer(recommendGenerate, "messageCancel"));
    EXPECT_TRUE(ui.isShown(QStringLiteral("keyWarningButton")));
    // Without a pair a public-key container does not open; a password container needs none.
    ASSERT_NO_FATAL_FAILURE(chooseContainer(passwordContainer));
    ASSERT_TRUE(shows("birthDateField"));
    dialogs->answerNext(receive(QStringLiteral("Schlaftagebuch Koch.nocta"),
                                writePublicKeyContainer(toBytes(diary()), accountKey())));
    ui.click(QStringLiteral("chooseFileButton"));
    ASSERT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("messageLabel")) ==
               QStringLiteral("Privater Schlüssel nicht vorhanden.");
    })) << ui.text(QStringLiteral("messageLabel")).toStdString();
    EXPECT_EQ(ui.text(QStringLiteral("filePathLabel")), QStringLiteral("Keine Datei gewählt"));
    picture(QStringLiteral("no-private-key"));
    ASSERT_NO_FATAL_FAILURE(openMenu());
    ASSERT_NO_FATAL_FAILURE(menuEntryWithFile("menuImportKeys", backup,
                                              QStringLiteral("Schlüssel wurden erfolgreich importiert."),
                                              QStringLiteral("keys-imported")));
    // The container that waited for the pair opens by itself.
    ASSERT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("filePathLabel")) ==
               QDir::toNativeSeparators(
                   QDir(files.path()).filePath(QStringLiteral("Schlaftagebuch Koch.nocta")));
    })) << ui.text(QStringLiteral("filePathLabel")).toStdString();
    EXPECT_FALSE(ui.isShown(QStringLiteral("messageLabel")));

    // The handout for the patients, with the QR code of this account.
    const QString handout = QDir(files.path()).filePath(QStringLiteral("patienten_anleitung.pdf"));
    ASSERT_NO_FATAL_FAILURE(menuEntryWithFile("menuCreateHandout", handout,
                                              QStringLiteral("Patientenanleitung erfolgreich erstellt."),
                                              QStringLiteral("handout-created")));
    EXPECT_EQ(dialogs->saveRequests().last().proposedName, QStringLiteral("patienten_anleitung.pdf"));
    ASSERT_TRUE(readWhole(handout).startsWith("%PDF"));
    // Its QR code links a patient's app to this account.
    const QString page =
        QuickDriver::screenshotFolder() +
        QStringLiteral("/walkthrough-%1-handout-page1").arg(++pictures, 2, 10, QLatin1Char('0'));
    const test::ToolResult render =
        test::runTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-l"), QStringLiteral("1"),
                       QStringLiteral("-png"), QStringLiteral("-singlefile"), handout, page});
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    const test::ToolResult scan = test::runTool(
        QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), page + ".png"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(scan.out).trimmed(),
              QStringLiteral(R"({"id":"%1"})").arg(Api::instance().signedInId().value_or(QString())));

    // The restored key opens what was encrypted for the account.
    ui.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !ui.isShown(QStringLiteral("profileBox")); }));
    EXPECT_FALSE(ui.isShown(QStringLiteral("keyWarningButton")));
    ASSERT_NO_FATAL_FAILURE(openAndSavePublicKeyContainer(QStringLiteral("Schlaftagebuch Weber"),
                                                          QStringLiteral("after-import")));

    // A container dragged from the file manager onto the window opens as if chosen.
    const QString dropped = receive(QStringLiteral("Schlaftagebuch Braun.nocta"),
                                    writePublicKeyContainer(toBytes(diary()), accountKey()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    EXPECT_EQ(ui.drop(data), Qt::CopyAction);
    ASSERT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("filePathLabel")) == QDir::toNativeSeparators(dropped);
    })) << ui.text(QStringLiteral("filePathLabel")).toStdString();
    ASSERT_TRUE(shows("saveButton"));
    picture(QStringLiteral("dropped-container"));

    // The practice moves to the pair of its other computer: the backup is imported over the stored
    // pair and uploaded. A patient's app that fetched the replaced key still sends containers for it.
    // That computer had replaced a pair of its own before; its backup holds that key as well.
    const QString forReplacedKey = receive(QStringLiteral("Schlaftagebuch Lange.nocta"),
                                           writePublicKeyContainer(toBytes(diary()), accountKey()));
    const RsaKeyPair otherComputer = generateTestKeyPair(2048);
    const RsaKeyPair otherComputersOlder = generateTestKeyPair(2048);
    const QString forOlderKey =
        receive(QStringLiteral("Schlaftagebuch Roth.nocta"),
                writePublicKeyContainer(toBytes(diary()), otherComputersOlder.publicKey));
    const QString otherBackup =
        receive(QStringLiteral("Praxis Empfang.noctaKey"),
                toBytes(QByteArray::fromStdString(keyBackupText(
                    encodeKeyRecord(otherComputer.privateKey), encodeKeyRecord(otherComputer.publicKey),
                    {encodeKeyRecord(otherComputersOlder.privateKey)}))));
    ASSERT_NO_FATAL_FAILURE(openMenu());
    dialogs->answerNext(otherBackup);
    ui.click(QStringLiteral("menuImportKeys"));
    ASSERT_NO_FATAL_FAILURE(answer(QStringLiteral("Es sind bereits Schlüssel vorhanden."), "messageConfirm"));
    const QString mismatch = QStringLiteral("Die importierten Schlüssel stimmen nicht");
    ASSERT_NE(message(mismatch), nullptr);
    picture(QStringLiteral("other-pair-imported"));
    ASSERT_NO_FATAL_FAILURE(answer(mismatch, "messageConfirm"));
    ASSERT_TRUE(waitUntil([&] { return accountKey() == otherComputer.publicKey; })) << "not uploaded";
    ui.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !ui.isShown(QStringLiteral("profileBox")); }));
    ASSERT_NO_FATAL_FAILURE(chooseContainer(forReplacedKey));
    ASSERT_TRUE(shows("saveButton")) << ui.text(QStringLiteral("messageLabel")).toStdString();
    picture(QStringLiteral("replaced-key-container"));
    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("Schlaftagebuch Lange.xlsx")));
    ASSERT_NO_FATAL_FAILURE(chooseContainer(forOlderKey));
    ASSERT_TRUE(shows("saveButton")) << ui.text(QStringLiteral("messageLabel")).toStdString();
    picture(QStringLiteral("imported-older-key-container"));

    // Several diaries dragged onto the window at once: three for the account's key (two of them
    // under one name, from two patients), one with a birth date. The list names each with its
    // state; the birth date opens the last; "Alle speichern" writes them all into the default export
    // folder, the second of the equal names under a number.
    const QString neumann = QStringLiteral("Schlaftagebuch Neumann");
    const QString krause = QStringLiteral("Schlaftagebuch Krause");
    const QString vogel = QStringLiteral("Schlaftagebuch Vogel");
    const QString neumannElsewhere = QDir(files.path()).filePath(QStringLiteral("Andere Patientin"));
    ASSERT_TRUE(QDir().mkpath(neumannElsewhere));
    const QByteArray otherDiary = diary() + QByteArrayLiteral(" ");
    const QString secondNeumann = QDir(neumannElsewhere).filePath(neumann + QStringLiteral(".nocta"));
    ASSERT_TRUE(QFile::rename(
        receive(QStringLiteral("Zwischen.nocta"), writePublicKeyContainer(toBytes(otherDiary), accountKey())),
        secondNeumann));
    QMimeData several;
    several.setUrls(
        {QUrl::fromLocalFile(receive(neumann + QStringLiteral(".nocta"),
                                     writePublicKeyContainer(toBytes(diary()), accountKey()))),
         QUrl::fromLocalFile(receive(krause + QStringLiteral(".nocta"),
                                     writePublicKeyContainer(toBytes(diary()), accountKey()))),
         QUrl::fromLocalFile(secondNeumann),
         QUrl::fromLocalFile(receive(vogel + QStringLiteral(".nocta"),
                                     writePasswordContainer(toBytes(diary()), birthDate.toStdString())))});
    EXPECT_EQ(ui.drop(several), Qt::CopyAction);
    // What the list announces for every entry of this name, in its order.
    const auto announced = [&](const QString& name) {
        QStringList states;
        for (QQuickItem* entry : ui.all(QStringLiteral("containerEntry"))) {
            const auto* container = entry->property("container").value<ContainerViewModel*>();
            if (container != nullptr && container->name() == name) {
                states << QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Name);
            }
        }
        return states;
    };
    const QString decrypted = QStringLiteral("Entschlüsselt");
    const QString neumannFile = neumann + QStringLiteral(".nocta");
    ASSERT_TRUE(waitUntil([&] {
        return announced(neumannFile) == QStringList{neumannFile + QStringLiteral(", ") + decrypted,
                                                     neumannFile + QStringLiteral(", ") + decrypted} &&
               listed(krause + QStringLiteral(".nocta"), decrypted) &&
               listed(vogel + QStringLiteral(".nocta"), QStringLiteral("Geburtsdatum erforderlich"));
    }));
    ui.click(listEntry(vogel + QStringLiteral(".nocta")));
    ASSERT_TRUE(shows("birthDateField"));
    ui.typeText(QStringLiteral("birthDateField"), birthDate);
    ui.pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return listed(vogel + QStringLiteral(".nocta"), decrypted); }));
    picture(QStringLiteral("container-list"));
    SettingsRepository settings(LocalStorage::instance());
    test::runTask(settings.save(Settings{files.path()}));
    ASSERT_TRUE(ui.click(QStringLiteral("saveAllButton")));
    for (const QString& name : {neumann, krause, vogel}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(waitUntil(
            [&] { return listed(name + QStringLiteral(".nocta"), QStringLiteral("Gespeichert")); }));
        EXPECT_EQ(readWhole(QDir(files.path()).filePath(name + QStringLiteral(".xlsx"))), diary());
    }
    const QString numbered = neumann + QStringLiteral(" (2).xlsx");
    EXPECT_TRUE(waitUntil([&] {
        return announced(neumannFile).value(1) ==
               neumannFile + QStringLiteral(", Gespeichert als „%1“").arg(numbered);
    })) << announced(neumannFile).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(readWhole(QDir(files.path()).filePath(numbered)), otherDiary)
        << "the other patient's own bytes";
    picture(QStringLiteral("container-list-saved"));
}

// The sign-in runs out while containers are open: the way to the login page and back keeps each of
// them as it was. Signing out on purpose closes them.
class ExpiredSignIn : public Walkthrough {
protected:
    ExpiredSignIn()
        : Walkthrough(test::shortTokenTtl, false) {}
};

TEST_F(ExpiredSignIn, KeepsTheOpenContainersUntilTheLogout) {
    // A pair stored here and on the account: no question about keys comes up.
    const RsaKeyPair pair = generateTestKeyPair(1024);
    KeyManagementRepository keys(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom());
    ASSERT_TRUE(test::runTask(keys.saveKeys(pair.privateKey, pair.publicKey)));
    backend.createUser(email, password, true, KeyManagementRepository::encode(pair.publicKey));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(shows("decryptWorkFlowPage"));

    // One decrypted, one waiting for its birth date with part of it typed, one saved.
    const QString decrypted = QStringLiteral("Offen.nocta");
    const QString waiting = QStringLiteral("Geburtstag.nocta");
    const QString saved = QStringLiteral("Gesichert.nocta");
    const QString typed = QStringLiteral("14.03.");
    QMimeData three;
    three.setUrls(
        {QUrl::fromLocalFile(receive(decrypted, writePublicKeyContainer(toBytes(diary()), pair.publicKey))),
         QUrl::fromLocalFile(
             receive(waiting, writePasswordContainer(toBytes(diary()), birthDate.toStdString()))),
         QUrl::fromLocalFile(receive(saved, writePublicKeyContainer(toBytes(diary()), pair.publicKey)))});
    EXPECT_EQ(ui.drop(three), Qt::CopyAction);
    ASSERT_TRUE(waitUntil([&] { return listed(saved, QStringLiteral("Entschlüsselt")); }));
    ui.click(listEntry(saved));
    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("Gesichert.xlsx")));
    ui.click(listEntry(waiting));
    ASSERT_TRUE(ui.typeText(QStringLiteral("birthDateField"), typed));
    const auto asBefore = [&] {
        return listed(decrypted, QStringLiteral("Entschlüsselt")) &&
               listed(waiting, QStringLiteral("Geburtsdatum erforderlich")) &&
               listed(saved, QStringLiteral("Gespeichert")) &&
               ui.text(QStringLiteral("birthDateField")) == typed;
    };
    ASSERT_TRUE(asBefore());

    // The token runs out; the next request from the menu leads to the login page, which says why.
    test::waitOutShortTokens();
    ASSERT_NO_FATAL_FAILURE(openMenu());
    ASSERT_TRUE(ui.click(QStringLiteral("menuChangePassword"), 10000));
    ASSERT_TRUE(ui.click(QStringLiteral("passwordResetRequest"), 10000));
    ASSERT_TRUE(shows("loginForm"));
    EXPECT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("loginErrorText")) ==
               QStringLiteral("Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.");
    }));
    EXPECT_FALSE(ui.isShown(QStringLiteral("decryptWorkFlowPage")));

    // Signed in again: every container as it was, the birth date typed so far included.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(shows("decryptWorkFlowPage"));
    EXPECT_TRUE(waitUntil(asBefore)) << ui.text(QStringLiteral("birthDateField")).toStdString();
    ui.click(listEntry(decrypted));
    EXPECT_TRUE(shows("saveButton"));

    // "Logout" closes them: the next sign-in starts with none.
    ASSERT_NO_FATAL_FAILURE(openMenu());
    ASSERT_TRUE(ui.click(QStringLiteral("menuLogout"), 10000));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(shows("decryptWorkFlowPage"));
    EXPECT_TRUE(waitUntil(
        [&] { return ui.text(QStringLiteral("filePathLabel")) == QStringLiteral("Keine Datei gewählt"); }));
    EXPECT_TRUE(ui.all(QStringLiteral("containerEntry")).empty());
}

// The practice software starts the tool with its request for the patient it has open; the
// diary that patient sent opens with the request's birth date, and goes back on the physician's word.
class PracticeSoftware : public Walkthrough {
protected:
    PracticeSoftware()
        : Walkthrough(std::chrono::seconds(3600), false) {
        QFile file(request);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write(test::gdtRequest) == test::gdtRequest.size());
        startArgument = request;
    }

    QTemporaryDir exchange{test::shortFolder()};
    QString request = QDir(exchange.path()).filePath(QStringLiteral("SLTBPRAX.GDT"));
};

TEST_F(PracticeSoftware, StartedWithARequestOpensTheDiaryWithoutTypingAndHandsItBack) {
    const RsaKeyPair pair = generateTestKeyPair(1024);
    KeyManagementRepository keys(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom());
    ASSERT_TRUE(test::runTask(keys.saveKeys(pair.privateKey, pair.publicKey)));
    backend.createUser(email, password, true, KeyManagementRepository::encode(pair.publicKey));
    GdtSettingsRepository connection(LocalStorage::instance());
    test::runTask(connection.save({.exchangeFolder = exchange.path(),
                                   .toolId = QStringLiteral("SCHLAFTB"),
                                   .pvsId = QStringLiteral("PRAX_EDV"),
                                   .toolAbbreviation = QStringLiteral("SLTB"),
                                   .pvsAbbreviation = QStringLiteral("PRAX"),
                                   .spreadsheetFolder = exchange.path()}));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(shows("decryptWorkFlowPage"));
    EXPECT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("patientLine")) ==
               QStringLiteral("Patient: Müller, Anna, geb. 14.03.1961 (Nr. 4711)");
    })) << ui.text(QStringLiteral("patientLine")).toStdString();
    EXPECT_FALSE(QFile::exists(request)) << "the request is taken";

    const QString container = QStringLiteral("Schlaftagebuch Müller.nocta");
    ASSERT_NO_FATAL_FAILURE(chooseContainer(
        receive(container, writePasswordContainer(toBytes(diary()), birthDate.toStdString()))));
    ASSERT_TRUE(shows("handOverButton")) << ui.text(QStringLiteral("messageLabel")).toStdString();
    QTest::mouseMove(window->window(), QPoint(1, window->window()->height() - 1));
    QTest::qWait(300);
    EXPECT_TRUE(
        ui.screenshot(QuickDriver::screenshotFolder() + QStringLiteral("/gdt-walkthrough-patient.png")));
    EXPECT_FALSE(QFile::exists(QDir(exchange.path()).filePath(QStringLiteral("PRAXSLTB.GDT"))))
        << "nothing goes to the practice software by itself";

    ASSERT_TRUE(ui.click(QStringLiteral("handOverButton")));
    ASSERT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("messageLabel")) == QStringLiteral("An Praxissoftware übergeben.");
    })) << ui.text(QStringLiteral("messageLabel")).toStdString();

    // As the practice software finds them: the result beside its request, naming the spreadsheet.
    const QByteArray result = readWhole(QDir(exchange.path()).filePath(QStringLiteral("PRAXSLTB.GDT")));
    EXPECT_TRUE(result.startsWith("01380006310\r\n")) << result.toStdString();
    EXPECT_TRUE(result.contains("01330004711\r\n0153101M\xFC"
                                "ller\r\n0133102Anna\r\n017310314031961\r\n"));
    const QRegularExpressionMatch path =
        QRegularExpression(QStringLiteral("\\d{3}6305([^\\r]*)\\r\\n")).match(QString::fromLatin1(result));
    ASSERT_TRUE(path.hasMatch());
    EXPECT_TRUE(path.captured(1).startsWith(QDir::toNativeSeparators(exchange.path())));
    EXPECT_EQ(readWhole(path.captured(1)), diary());

    // The next patient's request, handed over by a second start: shown at once, as the diary of
    // the one before went back.
    const QString next = QDir(exchange.path()).filePath(QStringLiteral("Anforderung.002"));
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(test::gdtRequest).replace("01330004711", "01330004712"));
    file.close();
    window->openFile(next);
    EXPECT_TRUE(waitUntil([&] {
        return ui.text(QStringLiteral("patientLine")).endsWith(QStringLiteral("(Nr. 4712)"));
    })) << ui.text(QStringLiteral("patientLine")).toStdString();
    EXPECT_FALSE(QFile::exists(next));
}

} // namespace
} // namespace dormelo
