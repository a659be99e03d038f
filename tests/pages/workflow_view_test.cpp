/*
 * Loads the decrypt page into a QML engine, once light and once dark, and compares what it shows
 * with fixed German texts, focus positions and accessibility data. A test first calls show(),
 * which builds the harness and page and leaves in m_cubit the state holder that the page displays.
 * The tests then change that state directly, with runTask around the asynchronous calls, or
 * through simulated clicks, keys and drops whose effect they await with waitUntil. Keys, dialogs,
 * opened addresses and settings come from the fixtures, so dialog answers are queued before the
 * action that asks for them.
 */
#include "pages/components/patient_data.h"
#include "pages/decrypt_workflow/state/workflow_view_model.h"
#include "pages/main_window/state/container_hand_over.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/main_window/state/menu_view_model.h"
#include "platform/window_snapshot.h"
#include "support/account_fixture.h"
#include "support/gdt_files.h"
#include "support/qml_harness.h"
#include "support/wait.h"
#include "workflow_fixture.h"

#include <QAccessible>
#include <QColor>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;
using test::waitUntil;

// Compared for exact equality with the label's colour in both themes, so light and dark must use
// this same red for errors.
const QColor accentRed("#FF5252");

// What one situation shows: texts by objectName, items that must be absent, the status line.
struct Seen {
    // Only the names listed are compared; an item left out of both texts and absent goes
    // unchecked.
    std::map<QString, QString> texts = {};
    std::vector<QString> absent = {};
    // The defaults describe an idle page without a status line, so a row names only what differs
    // from that.
    bool chooseEnabled = true;
    bool busy = false;
    // Empty means that the status line must be hidden, not that it may hold anything.
    QString message = {};
    // Looked at only when message is not empty.
    bool red = false;
};

// The bool parameter selects the dark theme. Member order matters here: initialisers further down
// use m_account and the fakes of the WorkflowFixture base, and destruction in reverse takes the
// harness with its engine down before the objects attached to it.
class WorkflowViewTest : public ::testing::TestWithParam<bool>, public test::WorkflowFixture {
protected:
    bool dark() const { return GetParam(); }

    // Shows the page with a holder of our own (scripted dialogs) or, with a start-up path, the
    // page's own holder.
    void show(const QString& startPath = {}) {
        // A test may call show() repeatedly to get a fresh page. Settings, stored keys, files and
        // m_mainApp survive such a call, while the page and its state holder are replaced.
        m_harness = std::make_unique<test::QmlHarness>(*m_registry, dark());
        // This and the hand-over below are attached before load(), so both are in place while the
        // page's QML is being created.
        PerEngine<MainAppViewModel>::attach(m_harness->engine(), m_mainApp);
        // An empty path has to become an empty list; a list holding one empty string would count
        // as one container to open.
        m_handOver =
            std::make_unique<ContainerHandOver>(startPath.isEmpty() ? QStringList() : QStringList{startPath});
        m_handOver->attachTo(m_harness->engine());
        QQuickItem* page = m_harness->load("DecryptWorkFlowPage");
        // The ASSERT macros return without a value, which is why this and the other helpers using
        // them return void. The check also guards the property read below.
        ASSERT_NE(page, nullptr);
        // Read again on each call, because the pointer of the previous page is of no use once its
        // harness is replaced.
        m_viewModel = page->property("workflow").value<WorkflowViewModel*>();
        ASSERT_NE(m_viewModel, nullptr);
        if (startPath.isEmpty()) {
            // Built from the fixture's own fakes and kept in m_cubit, so a test can script a
            // dialog, call the holder directly and read the state that the page shows.
            m_cubit =
                std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls,
                                                fileNameCaseOfThisSystem(), m_account.gdtSettingsRepository);
            // From here on the page follows our holder instead of the one it opened with.
            m_viewModel->bindCubit(m_cubit);
        } else {
            // The start-up path went to the page's own holder, so that one is kept; binding
            // another would leave the test watching a holder that was not given the container.
            m_cubit = m_viewModel->cubit();
        }
    }
    test::QmlHarness& h() { return *m_harness; }
    // Returns once no operation is loading. The extra 20 ms run the event loop, so that the page
    // can catch up with the state before it is inspected.
    void waitIdle() {
        ASSERT_TRUE(waitUntil([this] { return !fieldsOf(m_cubit->shown()).loading; }));
        QTest::qWait(20);
    }
    // Needs a page that shows the birth-date field. The attempt has to end in a state different
    // from the one before the click; an answer that leaves the state equal would run into the
    // timeout.
    void typeAndDecrypt(const QString& birthDate) {
        QQuickItem* field = h().item("birthDateField");
        ASSERT_NE(field, nullptr);
        // Removes what an earlier attempt left, as when a test tries the right date and then a
        // wrong one.
        field->setProperty("text", QString());
        h().typeText("birthDateField", birthDate);
        // Taken before the click, so that even an immediate answer counts as a change.
        const auto before = m_cubit->shown();
        h().click("decryptButton");
        // Decryption runs in the background: its answer, not the loading state before it.
        ASSERT_TRUE(waitUntil([&] {
            const auto now = m_cubit->shown();
            return now != before && !fieldsOf(now).loading;
        }));
        QTest::qWait(20);
    }

    // Checks the parts common to all situations first, then the row's own texts and absences, and
    // last the busy indicator and the status line. It does not wait, so the page must have settled
    // before the call.
    void expectSeen(const Seen& seen) {
        EXPECT_EQ(h().text("selectFileTitle"), "Bitte wählen Sie eine .nocta Datei:");
        // Guards the direct use of the item below, which would otherwise dereference null.
        ASSERT_NE(h().item("chooseFileButton"), nullptr);
        EXPECT_EQ(h().text("chooseFileButton"), "Datei wählen");
        EXPECT_EQ(h().item("chooseFileButton")->isEnabled(), seen.chooseEnabled);
        for (const auto& [name, text] : seen.texts) {
            EXPECT_EQ(h().text(name), text) << name.toStdString();
        }
        for (const QString& name : seen.absent) {
            EXPECT_FALSE(h().isShown(name)) << name.toStdString() << " is shown";
        }
        // Compared in both directions: a row that does not expect work in progress fails if the
        // indicator is showing.
        EXPECT_EQ(h().isShown("busyIndicator"), seen.busy);
        if (seen.busy) {
            EXPECT_EQ(h().text("busyLabel"), "Bitte Datei auswählen");
        }
        // A row that names no message thereby demands a hidden label, so an unexpected error line
        // fails the row.
        if (seen.message.isEmpty()) {
            EXPECT_FALSE(h().isShown("messageLabel"));
        } else {
            EXPECT_EQ(h().text("messageLabel"), seen.message);
            const QColor colour = h().item("messageLabel")->property("color").value<QColor>();
            // Compares two truth values, so a success line may have whatever colour the theme
            // gives it as long as it is not the error red.
            EXPECT_EQ(colour == accentRed, seen.red) << colour.name().toStdString();
            EXPECT_EQ(h().item("messageLabel")->property("font").value<QFont>().weight(), QFont::Bold);
        }
    }

    // Declared first because m_registry and m_mainApp are initialised from it, and C++ initialises
    // members in the order of their declaration.
    test::AccountFixture m_account;
    // The page's own holder opens with the fixture's keys and scripted dialogs.
    std::unique_ptr<RepositoryRegistry> m_registry = std::make_unique<RepositoryRegistry>(
        m_account.clientRepository, nullptr, m_account.appInfoRepository, m_account.settingsRepository,
        RepositoryRegistry::Platform{m_keys, m_dialogs, m_urls, m_account.keyBackupLedger,
                                     m_account.gdtSettingsRepository});
    // Shared by all the pages that one test shows, since show() attaches it again instead of
    // making a new one.
    MainAppViewModel m_mainApp{std::make_shared<MainAppCubit>(m_account.clientRepository)};
    std::unique_ptr<ContainerHandOver> m_handOver;
    // Declared after the registry, m_mainApp and m_handOver, so it is destroyed before them and
    // its engine does not outlive what it refers to.
    std::unique_ptr<test::QmlHarness> m_harness;
    // Points into the current page; show() sets it anew.
    WorkflowViewModel* m_viewModel = nullptr;
    // The holder whose state the page displays: ours after show(), the page's own after
    // show(path).
    std::shared_ptr<WorkflowCubit> m_cubit;
};

// These appear once a password container is chosen and stay after decryption, so that another date
// can be tried.
const std::vector<QString> passwordEntry{"passwordTitle", "birthDateField", "decryptButton"};
// These appear once there is decrypted content to save, whichever kind of container it came from.
const std::vector<QString> saveControls{"saveTitle", "saveButton", "overrideDefaultCheckBox"};

// Takes the first list by value and appends to that copy, so the shared constants above stay
// unchanged.
std::vector<QString> both(std::vector<QString> a, const std::vector<QString>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each row brings a fresh page into one situation and then states what must be seen there. The
// path returned by reach is passed to seen, because the container is only written while the row
// runs.
TEST_P(WorkflowViewTest, EachSituationShowsWhatThePhysicianSees) {
    const QString noFile = "Keine Datei gewählt";
    const QString passwordTitle = "Bitte geben Sie das Geburtsdatum des Partienten ein:";
    // Ten characters are one date in the form TT.MM.JJJJ: 2 + 1 + 2 + 1 + 4. The length is given
    // because the data is read through a bare pointer.
    const QString right = QString::fromUtf8(test::birthDate.data(), 10);
    // The label shows the path in the platform's spelling, with backslashes on Windows, so the
    // expected text is converted the same way.
    const auto passwordTexts = [&](const QString& path) {
        return std::map<QString, QString>{{"filePathLabel", QDir::toNativeSeparators(path)},
                                          {"passwordTitle", passwordTitle},
                                          {"birthDateLabel", "Geburtsdatum:"},
                                          {"decryptButton", "Entschlüsseln"}};
    };
    const std::map<QString, QString> saveTexts{{"saveTitle", "Speichern Sie die Datei:"},
                                               {"saveButton", "Speichern"},
                                               {"overrideDefaultLabel", "Standartspeicherort überschreiben"}};
    // Merges into a copy of the first map. Where both maps hold a key, insert keeps the value of
    // the first.
    const auto with = [](std::map<QString, QString> a, const std::map<QString, QString>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        std::function<QString()> reach; // brings the page into the situation; returns the file shown
        std::function<Seen(const QString&)> seen;
    } rows[] = {
        {"nothing-chosen", [] { return QString(); },
         [&](const QString&) {
             return Seen{.texts = {{"filePathLabel", noFile}}, .absent = both(passwordEntry, saveControls)};
         }},
        {"file-dialog-open",
         [&] {
             // Must come before the click: the dialog then stays unanswered, which keeps the page
             // busy for as long as the row needs to look at it.
             m_dialogs->holdNext();
             h().click("chooseFileButton");
             EXPECT_TRUE(waitUntil([&] { return m_dialogs->isHolding(); }));
             return QString();
         },
         [&](const QString&) {
             // While the dialog is open the choose button is disabled, so it cannot be opened a
             // second time.
             return Seen{.texts = {{"filePathLabel", noFile}},
                         .absent = both(passwordEntry, saveControls),
                         .chooseEnabled = false,
                         .busy = true};
         }},
        {"no-private-key",
         [&] {
             // No pair is stored in this row. The container is refused and the path label stays at
             // "Keine Datei gewählt", which is why reach returns an empty path.
             runTask(m_cubit->setFilePath(publicKeyContainer()));
             return QString();
         },
         [&](const QString&) {
             return Seen{.texts = {{"filePathLabel", noFile}},
                         .absent = both(passwordEntry, saveControls),
                         .message = "Privater Schlüssel nicht vorhanden.",
                         .red = true};
         }},
        {"cannot-be-opened",
         [&] {
             storeKeyPair();
             // 64 equal bytes under the right file ending. The pair is stored first, so that the
             // failure comes from the content and not from a missing key.
             runTask(m_cubit->setFilePath(put("Kaputt.nocta", Bytes(64, 7))));
             return QString();
         },
         [&](const QString&) {
             return Seen{.texts = {{"filePathLabel", noFile}},
                         .absent = both(passwordEntry, saveControls),
                         .message =
                             "Fehler beim Entschlüsseln. Die Datei ist beschädigt oder keine .nocta-Datei.",
                         .red = true};
         }},
        {"password-container-chosen",
         [&] {
             storeKeyPair();
             const QString path = passwordContainer();
             runTask(m_cubit->setFilePath(path));
             return path;
         },
         [&](const QString& path) { return Seen{.texts = passwordTexts(path), .absent = saveControls}; }},
        {"wrong-birth-date",
         [&] {
             storeKeyPair();
             const QString path = passwordContainer();
             runTask(m_cubit->setFilePath(path));
             // The state differs from the one before only by the error message, which is enough to
             // end the wait in typeAndDecrypt().
             typeAndDecrypt("02.02.1990");
             return path;
         },
         [&](const QString& path) {
             // The password entry stays on the page after a wrong date, with the path still shown,
             // so the next attempt needs no new file choice.
             return Seen{.texts = passwordTexts(path),
                         .absent = saveControls,
                         .message = "Fehler beim Entschlüsseln. Passwort falsch?",
                         .red = true};
         }},
        {"password-container-decrypted",
         [&] {
             storeKeyPair();
             const QString path = passwordContainer();
             runTask(m_cubit->setFilePath(path));
             typeAndDecrypt(right);
             return path;
         },
         [&](const QString& path) { return Seen{.texts = with(passwordTexts(path), saveTexts)}; }},
        {"public-key-container-opened",
         [&] {
             storeKeyPair();
             const QString path = publicKeyContainer();
             // A container made for the stored key opens without a birth date, so the save
             // controls follow at once and the password entry does not appear.
             runTask(m_cubit->setFilePath(path));
             return path;
         },
         [&](const QString& path) {
             return Seen{.texts = with({{"filePathLabel", QDir::toNativeSeparators(path)}}, saveTexts),
                         .absent = passwordEntry};
         }},
        {"saved",
         [&] {
             storeKeyPair();
             const QString path = publicKeyContainer();
             runTask(m_cubit->setFilePath(path));
             // Queued before the click, because the save asks for its target as soon as the button
             // is pressed.
             m_dialogs->answerNext(QDir(filesFolder()).filePath("export"));
             h().click("saveButton");
             // The message is empty until the save has ended, so its arrival is the signal to go
             // on.
             EXPECT_TRUE(waitUntil([&] { return !fieldsOf(m_cubit->shown()).message.isEmpty(); }));
             return path;
         },
         [&](const QString& path) {
             return Seen{.texts = with({{"filePathLabel", QDir::toNativeSeparators(path)}}, saveTexts),
                         .absent = passwordEntry,
                         .message = "Entschlüsseln erfolgreich.",
                         .red = false};
         }},
    };
    // Rows run in one test and share its fixture, so whatever a row leaves behind has to be undone
    // here.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that need a pair store it themselves. Without this step "no-private-key" would
        // depend on its place in the table.
        removeKeyPair();
        show();
        const QString path = row.reach();
        // Gives the event loop time to bring the page in line with the new state before it is
        // compared.
        QTest::qWait(30);
        expectSeen(row.seen(path));
        h().screenshot(QString("workflow-") + row.name);
        // Only the row with the open dialog gets here. Its dialog is answered with "nothing
        // chosen" and the holder comes to rest before the next show() replaces it.
        if (m_dialogs->isHolding()) {
            m_dialogs->release(std::nullopt);
            waitIdle();
        }
    }
}

TEST_P(WorkflowViewTest, TheStartUpContainerIsOpenedAsSoonAsThePageShows) {
    // The pair has to exist before the page does, because the container is opened during start-up
    // and not by a later call of the test.
    storeKeyPair();
    const QString path = publicKeyContainer();
    show(path);
    ASSERT_TRUE(waitUntil([&] { return h().isShown("saveButton"); }));
    EXPECT_EQ(h().text("filePathLabel"), QDir::toNativeSeparators(path));
    // Checks the kind of state as well: a container opened with the key pair, not one waiting for
    // a birth date.
    EXPECT_TRUE(std::holds_alternative<WorkflowNoctaV4>(m_cubit->shown()));
}

TEST_P(WorkflowViewTest, AnEmptySpreadsheetOffersNoSaveControls) {
    storeKeyPair();
    show();
    // The container holds an empty spreadsheet. It opens and its path is shown, yet there is
    // nothing to save, so the save controls stay away.
    const QString path = publicKeyContainer("Leer.nocta", {});
    runTask(m_cubit->setFilePath(path));
    EXPECT_EQ(h().text("filePathLabel"), QDir::toNativeSeparators(path));
    EXPECT_FALSE(h().isShown("saveButton"));
}

// A failed second attempt must not discard what the first one decrypted. The page then shows the
// save controls and the error together, and this test fixes their order.
TEST_P(WorkflowViewTest, AWrongDateAfterARightOneKeepsTheSaveControlsAboveTheRedLine) {
    storeKeyPair();
    show();
    runTask(m_cubit->setFilePath(passwordContainer()));
    typeAndDecrypt(QString::fromUtf8(test::birthDate.data(), 10));
    typeAndDecrypt("02.02.1990");
    ASSERT_TRUE(h().isShown("saveButton"));
    ASSERT_TRUE(h().isShown("messageLabel"));
    // Scene coordinates make items with different parents comparable. They grow downwards, so the
    // greater y is the lower item.
    const qreal saveY = h().item("saveButton")->mapToScene({0, 0}).y();
    const qreal messageY = h().item("messageLabel")->mapToScene({0, 0}).y();
    EXPECT_GT(messageY, saveY);
    EXPECT_EQ(h().item("messageLabel")->property("color").value<QColor>(), accentRed);
}

TEST_P(WorkflowViewTest, TheTickStartsClearForEveryContainer) {
    storeKeyPair();
    show();
    runTask(m_cubit->setFilePath(publicKeyContainer()));
    h().click("overrideDefaultCheckBox");
    // The click has to reach the state first; the box is then read separately, to show that the
    // two agree.
    ASSERT_TRUE(waitUntil([&] { return fieldsOf(m_cubit->shown()).overrideDefault; }));
    EXPECT_TRUE(h().item("overrideDefaultCheckBox")->property("checked").toBool());

    // Opening the next container clears the tick, so a choice made for one file does not carry
    // over to another.
    runTask(m_cubit->setFilePath(publicKeyContainer("Zweite.nocta")));
    EXPECT_FALSE(h().item("overrideDefaultCheckBox")->property("checked").toBool());
}

// The physician types the date as written on the file card and presses Enter or Return.
TEST_P(WorkflowViewTest, TheBirthDateFieldShowsItsFormAndEnterOrReturnDecrypts) {
    storeKeyPair();
    show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        // Opened again for each key, so that Return and Enter each have a decryption of their own
        // to start.
        runTask(m_cubit->setFilePath(passwordContainer("Passwort.nocta", "01.02.1990")));
        ASSERT_NE(h().item("birthDateField"), nullptr);
        EXPECT_EQ(h().item("birthDateField")->property("placeholderText").toString(), "TT.MM.JJJJ");
        // The container was made with "01.02.1990" and the date is typed without leading zeros. It
        // opens only if the entry is completed first: 1.2.1990 becomes 01.02.1990.
        h().typeText("birthDateField", "1.2.1990");
        h().pressKey(key);
        ASSERT_TRUE(waitUntil([&] { return decryptedDataOf(m_cubit->shown()).has_value(); }));
        EXPECT_EQ(decryptedDataOf(m_cubit->shown()), test::spreadsheet);
        EXPECT_TRUE(h().isShown("saveButton"));
    }
}

// A refused drop must leave the open container and its save controls as they are and add only the
// red line. An accepted one replaces the path and removes that line.
TEST_P(WorkflowViewTest, OneDroppedContainerOpensAndEveryOtherDropIsRefused) {
    storeKeyPair();
    show();
    const QString open = publicKeyContainer();
    const QString dropped = publicKeyContainer("Gezogen.nocta");
    // Builds the same kind of data as a file manager does: a list of local file addresses. The
    // caller owns the result and has to keep it until the drop is over.
    const auto files = [](const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data->setUrls(urls);
        return data;
    };
    const auto text = [] {
        auto data = std::make_unique<QMimeData>();
        data->setText("Schlaftagebuch");
        return data;
    };
    // Ends in .nocta but is no local file, so the file ending alone must not be enough to accept a
    // drop.
    const auto address = [] {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl("https://halvren.example/Bericht.nocta")});
        return data;
    };
    const struct {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> data;
    } refused[] = {
        {"a spreadsheet", [&] { return files({QDir(filesFolder()).filePath("Bericht.xlsx")}); }},
        {"text", text},
        {"a web address", address},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Opening the container again clears the refusal of the previous row. Otherwise the wait
        // below would succeed on the old message without the new drop having been handled.
        runTask(m_cubit->setFilePath(open));
        const std::unique_ptr<QMimeData> data = c.data();
        h().driver().drop(*data);
        ASSERT_TRUE(waitUntil([&] { return h().text("messageLabel") == WorkflowCubit::dropRefusedMessage; }))
            << h().text("messageLabel").toStdString();
        EXPECT_EQ(h().item("messageLabel")->property("color").value<QColor>(), accentRed);
        EXPECT_EQ(h().text("filePathLabel"), QDir::toNativeSeparators(open)) << "what was open stays";
        EXPECT_TRUE(h().isShown("saveButton"));
    }
    h().screenshot("workflow-drop-refused");

    const std::unique_ptr<QMimeData> data = files({dropped});
    // The returned action tells the source what happened to its file. After a move the source
    // might delete it, so a copy has to be reported.
    EXPECT_EQ(h().driver().drop(*data), Qt::CopyAction) << "taken as a copy: the file stays where it was";
    ASSERT_TRUE(waitUntil([&] { return h().text("filePathLabel") == QDir::toNativeSeparators(dropped); }));
    EXPECT_FALSE(h().isShown("messageLabel"));
    EXPECT_TRUE(QFileInfo::exists(dropped));
}

TEST_P(WorkflowViewTest, TheSavedSpreadsheetAndItsFolderOpenFromBesideTheSuccessMessage) {
    storeKeyPair();
    show();
    runTask(m_cubit->setFilePath(publicKeyContainer()));
    EXPECT_FALSE(h().isShown("openSavedFileButton"));
    // The full name with its ending, so that it can be compared unchanged with the address opened
    // later.
    const QString saved = QDir(filesFolder()).filePath("Bericht.xlsx");
    m_dialogs->answerNext(saved);
    h().click("saveButton");
    ASSERT_TRUE(waitUntil([&] { return h().isShown("openSavedFileButton"); }));
    EXPECT_EQ(h().text("messageLabel"), "Entschlüsseln erfolgreich.");
    h().screenshot("workflow-saved-open-buttons");

    const QUrl file = QUrl::fromLocalFile(saved);
    const QUrl folder = QUrl::fromLocalFile(filesFolder());
    // One button opens the file and the other the folder around it; the checks below are the same
    // for both.
    const struct {
        const char* button;
        QString name;
        QUrl opened;
    } buttons[] = {{"openSavedFileButton", "Datei öffnen", file},
                   {"openSavedFolderButton", "Ordner öffnen", folder}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        QQuickItem* item = h().item(b.button);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(h().text(b.button), b.name);
        EXPECT_TRUE(item->activeFocusOnTab());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), b.name);

        // Both buttons write to the same list. The first starts at 0 and adds four addresses, so
        // the second starts at 4 and is compared from there on.
        const qsizetype before = m_urls->openedFiles().size();
        h().click(b.button);
        // Keys go to the item that has the focus, so the button is given it explicitly before
        // Return and Space.
        item->forceActiveFocus(Qt::TabFocusReason);
        h().pressKey(Qt::Key_Return);
        h().pressKey(Qt::Key_Space);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        // Calls the button the way a screen reader does, without mouse or key.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Comparing the whole tail also catches a press that opens twice: it would leave five
        // entries instead of four.
        EXPECT_EQ(m_urls->openedFiles().mid(before), (QList<QUrl>{b.opened, b.opened, b.opened, b.opened}))
            << "once each: click, Return, Space, press action";
    }
}

// The menu generates a pair for seconds; the workflow says so, not only the menu's spinner.
TEST_P(WorkflowViewTest, KeyGenerationInTheMenuShowsOnTheWorkflowScreen) {
    // Makes publish callable from the test, so the menu can be put into a state without generating
    // a real key pair.
    class ScriptedMenu : public MenuCubit {
    public:
        using MenuCubit::MenuCubit;
        using MenuCubit::publish;
    };
    show();
    // The menu belongs to the app bar of this page, so its view model is reached through that item
    // and not through m_viewModel.
    auto* menu = h().item("appBar")->property("menu").value<MenuViewModel*>();
    ASSERT_NE(menu, nullptr);
    auto scripted = std::make_shared<ScriptedMenu>(MenuCubit::Dependencies{m_account.appInfoRepository,
                                                                           nullptr,
                                                                           m_account.clientRepository,
                                                                           m_keys,
                                                                           m_account.keyBackupLedger,
                                                                           m_dialogs,
                                                                           m_urls,
                                                                           {}});
    // Replaces the menu's own holder after the page has loaded; the workflow part has to follow
    // the new holder's states from here on.
    menu->bindCubit(scripted);
    EXPECT_FALSE(h().isShown("keyGenerationLabel"));

    scripted->publish(MenuWorking{});
    ASSERT_TRUE(waitUntil([&] { return h().isShown("keyGenerationLabel"); }));
    EXPECT_EQ(h().text("keyGenerationLabel"), "Schlüsselpaar wird erzeugt …");
    EXPECT_TRUE(h().isShown("keyGenerationIndicator"));
    // A visible indicator could still stand without moving, so its animation is checked as well.
    EXPECT_TRUE(h().item("keyGenerationIndicator")->property("running").toBool());
    h().screenshot("workflow-generating-keys");

    // Leaving the working state has to take both the label and the indicator away again.
    scripted->publish(MenuInitial{});
    EXPECT_TRUE(waitUntil([&] { return !h().isShown("keyGenerationLabel"); }));
    EXPECT_FALSE(h().isShown("keyGenerationIndicator"));
}

TEST_P(WorkflowViewTest, EveryControlIsNamedAndReachableWithTab) {
    storeKeyPair();
    show();
    // A decrypted password container is the situation in which all five controls are on the page
    // at once.
    runTask(m_cubit->setFilePath(passwordContainer()));
    typeAndDecrypt(QString::fromUtf8(test::birthDate.data(), 10));
    for (const QString name :
         {"chooseFileButton", "birthDateField", "decryptButton", "saveButton", "overrideDefaultCheckBox"}) {
        QQuickItem* item = h().item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_TRUE(item->activeFocusOnTab()) << name.toStdString();
        // This is the name a screen reader announces; the text visible on the page does not prove
        // that one is set.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name.toStdString();
    }
    // Tab walks from the file choice through the entry to the save controls.
    h().item("chooseFileButton")->forceActiveFocus();
    QStringList visited;
    // The focus starts on the file choice, so four steps of Tab visit the other four controls,
    // ending on the tick.
    for (int i = 0; i < 4; ++i) {
        h().pressKey(Qt::Key_Tab);
        visited << h().window()->activeFocusItem()->objectName();
    }
    EXPECT_EQ(visited,
              (QStringList{"birthDateField", "decryptButton", "saveButton", "overrideDefaultCheckBox"}));
}

// Every button and the tick answer a screen reader's "activate" and Return, Enter and Space with
// exactly one click, and the click does what a mouse click does; the focus ring shows on each.
TEST_P(WorkflowViewTest, EveryButtonAnswersThePressActionAndTheKeys) {
    storeKeyPair();
    const QString birthDate = QString::fromUtf8(test::birthDate.data(), 10);
    // prepare makes the button usable and queues its dialog answer if it needs one. happened then
    // waits for the effect, since a counted click alone does not prove that anything was done.
    const struct {
        QString button;
        std::function<void()> prepare;
        std::function<bool()> happened;
    } buttons[] = {
        {"chooseFileButton", [&] { m_dialogs->cancelNext(); },
         [&] { return waitUntil([&] { return m_dialogs->pendingAnswers() == 0; }); }},
        {"decryptButton",
         [&] {
             runTask(m_cubit->setFilePath(passwordContainer()));
             h().typeText("birthDateField", birthDate);
         },
         [&] { return waitUntil([&] { return h().isShown("saveButton"); }); }},
        {"saveButton",
         [&] {
             // Here too a used-up cancellation proves that the save began, without writing a
             // spreadsheet.
             runTask(m_cubit->setFilePath(publicKeyContainer()));
             m_dialogs->cancelNext();
         },
         [&] { return waitUntil([&] { return m_dialogs->pendingAnswers() == 0; }); }},
        {"overrideDefaultCheckBox", [&] { runTask(m_cubit->setFilePath(publicKeyContainer())); },
         [&] { return waitUntil([&] { return fieldsOf(m_cubit->shown()).overrideDefault; }); }},
    };
    for (const auto& row : buttons) {
        // Runs each button through each way of pressing, with a name in the trace that tells which
        // combination failed.
        for (const auto way : test::QuickDriver::everyPress) {
            SCOPED_TRACE(row.button.toStdString() + ", " + test::QuickDriver::name(way));
            // A fresh page for each way, so that no press meets what the last one left. A second
            // press on the same tick, for example, would clear it again.
            show();
            row.prepare();
            QQuickItem* button = h().item(row.button);
            ASSERT_NE(button, nullptr);
            // Qt Quick controls show their focus visibly only for keyboard reasons such as Tab;
            // focus given by a mouse click would show no ring.
            button->forceActiveFocus(Qt::TabFocusReason);
            h().expectFocusRing(button);
            // press() returns the number of clicks it caused, so 0 means that the way is not
            // handled and 2 that it is handled twice.
            EXPECT_EQ(h().press(button, way), 1);
            EXPECT_TRUE(row.happened());
        }
    }
    // The birth-date field is no button and has no press to count, so only its focus ring is
    // checked.
    show();
    runTask(m_cubit->setFilePath(passwordContainer()));
    h().item("birthDateField")->forceActiveFocus(Qt::TabFocusReason);
    h().expectFocusRing(h().item("birthDateField"));
    h().screenshot("focus-ring-birth-date");
}

// The physician types "Befund" where "Befund.xlsx" belongs to another patient.
TEST_P(WorkflowViewTest, ReplacingAFileIsAskedFirstWithTheFocusOnAbbrechen) {
    storeKeyPair();
    show();
    runTask(m_cubit->setFilePath(publicKeyContainer()));
    // Typed without an ending. The save adds .xlsx, so the file in danger is "Befund.xlsx" and the
    // question has to name that one.
    const QString typed = QDir(filesFolder()).filePath("Befund");
    const QByteArray otherPatient("Befund eines anderen Patienten");
    // Gives empty bytes when the file cannot be opened, so a vanished file fails the comparison.
    const auto content = [&] {
        QFile file(typed + ".xlsx");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // No item may hold the focus while the question is opening or closing, so null is turned into
    // an empty name and the waits simply go on.
    const auto focused = [&] {
        QQuickItem* item = h().window()->activeFocusItem();
        return item != nullptr ? item->objectName() : QString();
    };
    const auto press = [&](const QString& button) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(h().item(button));
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // The question opens on "Abbrechen", and one Tab must lead to "Ersetzen". Replacing with the
    // keyboard therefore takes a deliberate step.
    const auto tabToConfirmAndPress = [&](Qt::Key key) {
        h().pressKey(Qt::Key_Tab);
        EXPECT_EQ(focused(), "replaceFileConfirm");
        h().pressKey(key);
    };
    const struct {
        const char* name;
        std::function<void()> act; // starts with the focus on "Abbrechen"
        bool replaced;
    } rounds[] = {
        {"Enter on Abbrechen", [&] { h().pressKey(Qt::Key_Return); }, false},
        {"Space on Abbrechen", [&] { h().pressKey(Qt::Key_Space); }, false},
        {"Escape", [&] { h().pressKey(Qt::Key_Escape); }, false},
        {"Tab, Enter on Ersetzen", [&] { tabToConfirmAndPress(Qt::Key_Return); }, true},
        {"Tab, Space on Ersetzen", [&] { tabToConfirmAndPress(Qt::Key_Space); }, true},
        {"press action of Ersetzen", [&] { press("replaceFileConfirm"); }, true},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        // Writes the other patient's file anew, because an earlier round may have replaced it.
        put("Befund.xlsx", test::toBytes(otherPatient));
        m_dialogs->answerNext(typed);
        h().click("saveButton");
        // The focus on "Abbrechen" is both the sign that the question is open and the rule under
        // test: an Enter pressed without reading must not overwrite a file.
        ASSERT_TRUE(waitUntil([&] { return focused() == "replaceFileCancel"; }));
        EXPECT_TRUE(h().item("replaceFileCancel")->property("visualFocus").toBool()) << "the focus shows";
        EXPECT_EQ(h().text("replaceFileQuestion"),
                  "Die Datei „Befund.xlsx“ existiert bereits. Möchten Sie sie ersetzen?");
        EXPECT_EQ(h().text("replaceFileCancel"), "Abbrechen");
        EXPECT_EQ(h().text("replaceFileConfirm"), "Ersetzen");
        for (const QString name : {"replaceFileCancel", "replaceFileConfirm"}) {
            EXPECT_TRUE(h().item(name)->activeFocusOnTab()) << name.toStdString();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(h().item(name));
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->text(QAccessible::Name), h().text(name));
        }
        EXPECT_EQ(content(), otherPatient) << "written before the physician answered";
        // Comparing addresses picks out the first round without a counter. It works because the
        // loop variable is a reference into the array.
        if (&round == &rounds[0]) {
            h().screenshot("workflow-replace-question");
        }

        round.act();
        ASSERT_TRUE(waitUntil([&] { return !h().isShown("replaceFileQuestion"); }));
        // The question can leave the screen before the state has dropped its target, so both are
        // awaited before the result is read.
        ASSERT_TRUE(waitUntil([&] { return fieldsOf(m_cubit->shown()).replaceTarget.isEmpty(); }));
        if (round.replaced) {
            // The new content may arrive after the question has closed, so it is awaited. The next
            // branch has no event to wait for and gives an unwanted write 50 ms to show itself.
            EXPECT_TRUE(waitUntil([&] { return content() == test::spreadsheet; }));
            EXPECT_EQ(h().text("messageLabel"), "Entschlüsseln erfolgreich.");
        } else {
            QTest::qWait(50);
            EXPECT_EQ(content(), otherPatient);
        }
        // Whatever the answer was, the container stays open and can be saved again.
        EXPECT_TRUE(h().isShown("saveButton"));
        // Clears the success line, so every round starts alike.
        runTask(m_cubit->setFilePath(publicKeyContainer()));
    }
}

// The entry of the list showing this file name; null when the list shows none.
QQuickItem* entryNamed(test::QmlHarness& h, const QString& name) {
    // All entries share one objectName, so they are told apart by the container that each one
    // carries.
    for (QQuickItem* entry : h.driver().all("containerEntry")) {
        const auto* container = entry->property("container").value<ContainerViewModel*>();
        if (container != nullptr && container->name() == name) {
            return entry;
        }
    }
    return nullptr;
}

// An item without accessibility data yields an empty name, so that comparisons fail instead of
// dereferencing null.
QString accessibleNameOf(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// From two containers on, the page lists them by name and state; the one chosen shows below, as a
// single container always did.
TEST_P(WorkflowViewTest, SeveralContainersAreListedForEyesScreenReadersAndTheKeyboard) {
    storeKeyPair();
    show();
    // One container for each state the list can announce here: decrypted by the key, waiting for a
    // birth date, and failed.
    const QString bericht = publicKeyContainer("Bericht.nocta");
    const QString passwort = passwordContainer("Passwort.nocta");
    const QString kaputt = put("Kaputt.nocta", Bytes(64, 7));
    runTask(m_cubit->setFilePath(bericht));
    EXPECT_FALSE(h().isShown("containerList")) << "one container: the page as it always was";

    // Adds to what is already open: 1 + 2 gives the three entries awaited below.
    runTask(m_cubit->openFiles({passwort, kaputt}));
    ASSERT_TRUE(waitUntil([&] { return h().driver().all("containerEntry").size() == 3; }));
    EXPECT_EQ(h().text("containerListTitle"), "Geöffnete Dateien:");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(h().item("containerListView"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // An entry announces its file name, a comma and its state, so a listener learns from the entry
    // alone whether something is left to do.
    const struct {
        QString name;
        QString announced;
    } entries[] = {
        {"Bericht.nocta", "Bericht.nocta, Entschlüsselt"},
        {"Passwort.nocta", "Passwort.nocta, Geburtsdatum erforderlich"},
        {"Kaputt.nocta",
         "Kaputt.nocta, Fehler beim Entschlüsseln. Die Datei ist beschädigt oder keine .nocta-Datei."},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        QQuickItem* entry = entryNamed(h(), e.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(accessibleNameOf(entry), e.announced);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(entry)->role(), QAccessible::ListItem);
        EXPECT_TRUE(entry->activeFocusOnTab());
    }
    EXPECT_EQ(h().text("filePathLabel"), QDir::toNativeSeparators(passwort)) << "the first of those opened";
    h().screenshot("workflow-list");

    // The arrow keys move through the list and show what they reach; Tab goes to "Schließen" and on
    // to the next entry.
    QQuickItem* first = entryNamed(h(), "Bericht.nocta");
    // Focus by Tab, because the ring checked next shows only for keyboard focus.
    first->forceActiveFocus(Qt::TabFocusReason);
    h().expectFocusRing(first);
    h().pressKey(Qt::Key_Down);
    EXPECT_EQ(h().window()->activeFocusItem(), entryNamed(h(), "Passwort.nocta"));
    h().pressKey(Qt::Key_Up);
    EXPECT_EQ(h().window()->activeFocusItem(), first);
    // The shown container follows the arrow keys with a delay of its own, so the path is awaited
    // while the focus is compared at once.
    ASSERT_TRUE(waitUntil([&] { return h().text("filePathLabel") == QDir::toNativeSeparators(bericht); }));
    // Each entry's close button comes between it and the next entry in the Tab order, and its name
    // includes the file it closes.
    h().pressKey(Qt::Key_Tab);
    EXPECT_EQ(h().window()->activeFocusItem()->objectName(), "closeContainerButton");
    EXPECT_EQ(accessibleNameOf(h().window()->activeFocusItem()), "Bericht.nocta schließen");
    h().pressKey(Qt::Key_Tab);
    EXPECT_EQ(h().window()->activeFocusItem(), entryNamed(h(), "Passwort.nocta"));
    EXPECT_EQ(h().text("filePathLabel"), QDir::toNativeSeparators(bericht)) << "Tab alone chooses nothing";

    // Choosing the password container shows its birth-date field; Enter decrypts it, as ever.
    h().pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return h().isShown("birthDateField"); }));
    h().typeText("birthDateField", QString::fromUtf8(test::birthDate.data(), 10));
    h().pressKey(Qt::Key_Enter);
    // The entry's announcement has to change together with the page. It is looked up again on each
    // try, and a missing entry counts as not yet done.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* entry = entryNamed(h(), "Passwort.nocta");
        return entry && accessibleNameOf(entry) == "Passwort.nocta, Entschlüsselt";
    }));
    EXPECT_TRUE(h().isShown("saveButton"));

    // Closing takes it off the list; with one left the page is as it always was.
    h().click("closeContainerButton");
    h().click("closeContainerButton");
    // Two of three containers are closed, which leaves 3 - 2 = 1, one below the number from which
    // the list is shown.
    ASSERT_TRUE(waitUntil([&] { return !h().isShown("containerList"); }));
    EXPECT_EQ(m_cubit->state().containers.size(), 1u);
}

TEST_P(WorkflowViewTest, TheListsControlsAnswerThePressActionAndTheKeys) {
    storeKeyPair();
    // Each effect can be told apart from the starting state: two containers A and B are open, B is
    // shown and neither spreadsheet exists.
    const struct {
        QString control;
        std::function<bool()> happened;
    } rows[] = {
        {"containerEntry",
         [&] { return waitUntil([&] { return fieldsOf(m_cubit->shown()).filePath.endsWith("A.nocta"); }); }},
        {"closeContainerButton",
         [&] { return waitUntil([&] { return m_cubit->state().containers.size() == 1; }); }},
        {"saveAllButton",
         [&] {
             return waitUntil([&] { return QFileInfo::exists(QDir(filesFolder()).filePath("B.xlsx")); });
         }},
    };
    for (const auto& row : rows) {
        for (const auto way : test::QuickDriver::everyPress) {
            SCOPED_TRACE(row.control.toStdString() + ", " + test::QuickDriver::name(way));
            // A spreadsheet left by an earlier pass would satisfy the check for B.xlsx before
            // anything was saved, and it would make saving all ask about replacing.
            QFile::remove(QDir(filesFolder()).filePath("A.xlsx"));
            QFile::remove(QDir(filesFolder()).filePath("B.xlsx"));
            show();
            runTask(m_cubit->openFiles({publicKeyContainer("A.nocta"), publicKeyContainer("B.nocta")}));
            // Selects B, the last one, so that pressing the first entry has a visible effect: the
            // shown path must change to A.
            m_cubit->select(m_cubit->state().containers.back());
            ASSERT_NE(h().item(row.control), nullptr);
            // Several controls carry the same name, one for each container. The first belongs to
            // A, which the check for "containerEntry" relies on.
            QQuickItem* control = h().driver().all(row.control).front();
            control->forceActiveFocus(Qt::TabFocusReason);
            h().expectFocusRing(control);
            EXPECT_EQ(h().press(control, way), 1);
            EXPECT_TRUE(row.happened());
        }
    }
}

// Where the default export folder holds B.xlsx of another patient already.
TEST_P(WorkflowViewTest, SaveAllAsksBeforeReplacingWithTheFocusOnAbbrechen) {
    // Three containers are saved into a folder where only B.xlsx is taken. A is written before the
    // question comes, and the answer decides about B and about whether C is still reached.
    storeKeyPair();
    QTemporaryDir exports;
    const auto exported = [&](const QString& name) { return QDir(exports.path()).filePath(name); };
    const QByteArray otherPatient("Befund eines anderen Patienten");
    const auto focused = [&] {
        QQuickItem* item = h().window()->activeFocusItem();
        return item != nullptr ? item->objectName() : QString();
    };
    // "Abbrechen" ends the whole run, so C is not written. "Überspringen" leaves B alone and goes
    // on to C, and "Ersetzen" writes both.
    const struct {
        const char* name;
        std::function<void()> act; // starts with the focus on "Abbrechen"
        QByteArray bAfter;
        bool cWritten;
    } rounds[] = {
        {"Enter on Abbrechen", [&] { h().pressKey(Qt::Key_Return); }, otherPatient, false},
        {"Tab, Space on Überspringen",
         [&] {
             h().pressKey(Qt::Key_Tab);
             EXPECT_EQ(focused(), "replaceFileSkip");
             h().pressKey(Qt::Key_Space);
         },
         otherPatient, true},
        {"Tab, Tab, Enter on Ersetzen",
         [&] {
             h().pressKey(Qt::Key_Tab);
             h().pressKey(Qt::Key_Tab);
             EXPECT_EQ(focused(), "replaceFileConfirm");
             h().pressKey(Qt::Key_Enter);
         },
         test::spreadsheet, true},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        // Each round needs B.xlsx with foreign content and neither A.xlsx nor C.xlsx, or the
        // checks on those two would see the files of the last round.
        onlyFilesIn(exports.path(), {"B.xlsx"}, otherPatient);
        // Stored before the page is shown, so that saving all goes to this folder and not next to
        // the containers.
        runTask(m_settings->save(Settings{exports.path()}));
        show();
        runTask(m_cubit->openFiles(
            {publicKeyContainer("A.nocta"), publicKeyContainer("B.nocta"), publicKeyContainer("C.nocta")}));
        h().click("saveAllButton");
        ASSERT_TRUE(waitUntil([&] { return focused() == "replaceFileCancel"; }));
        EXPECT_TRUE(h().item("replaceFileCancel")->property("visualFocus").toBool()) << "the focus shows";
        EXPECT_EQ(h().text("replaceFileQuestion"),
                  "Die Datei „B.xlsx“ existiert bereits. Möchten Sie sie ersetzen?");
        EXPECT_EQ(h().text("replaceFileCancel"), "Abbrechen");
        EXPECT_EQ(h().text("replaceFileSkip"), "Überspringen");
        EXPECT_EQ(h().text("replaceFileConfirm"), "Ersetzen");
        // The files before the conflict are already written while the question stands; the answer
        // does not take them back.
        EXPECT_TRUE(QFileInfo::exists(exported("A.xlsx")));
        if (&round == &rounds[0]) {
            h().screenshot("workflow-save-all-question");
        }

        round.act();
        ASSERT_TRUE(waitUntil([&] { return !h().isShown("replaceFileQuestion"); }));
        // A closed question is not the end of the run, since C may still have to be written. Only
        // savingAll going false makes the files ready to be read.
        ASSERT_TRUE(waitUntil([&] { return !m_cubit->state().savingAll; }));
        QFile b(exported("B.xlsx"));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_EQ(b.readAll(), round.bAfter);
        EXPECT_EQ(QFileInfo::exists(exported("C.xlsx")), round.cWritten);
    }
    // One question after another: the second stands until it is answered (here with Escape).
    onlyFilesIn(exports.path(), {"B.xlsx", "C.xlsx"}, otherPatient);
    show();
    runTask(m_cubit->openFiles(
        {publicKeyContainer("A.nocta"), publicKeyContainer("B.nocta"), publicKeyContainer("C.nocta")}));
    h().click("saveAllButton");
    ASSERT_TRUE(waitUntil([&] { return focused() == "replaceFileCancel"; }));
    h().pressKey(Qt::Key_Tab);
    h().pressKey(Qt::Key_Space);
    // Skipping B leads straight to the question about C. The same label is used again, so its text
    // is what tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return h().text("replaceFileQuestion").contains("C.xlsx"); }));
    // Gives anything still closing from the first question time to take the second one down with
    // it, which the next three checks would notice.
    QTest::qWait(500);
    EXPECT_TRUE(h().isShown("replaceFileQuestion"));
    EXPECT_EQ(focused(), "replaceFileCancel");
    EXPECT_TRUE(m_cubit->state().savingAll);
    // Escape answers like "Abbrechen": it ends the run and leaves the file in question as it was.
    h().pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !m_cubit->state().savingAll; }));
    EXPECT_FALSE(h().isShown("replaceFileQuestion"));
    for (const QString name : {"B.xlsx", "C.xlsx"}) {
        QFile kept(exported(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), otherPatient) << name.toStdString();
    }

    // A single save asks without "Überspringen".
    put("Einzeln.xlsx", test::toBytes(otherPatient));
    runTask(m_cubit->setFilePath(publicKeyContainer("Einzeln.nocta")));
    m_dialogs->answerNext(QDir(filesFolder()).filePath("Einzeln"));
    h().click("saveButton");
    // There is no next file after a single save, so skipping would mean the same as cancelling and
    // is not offered.
    ASSERT_TRUE(waitUntil([&] { return focused() == "replaceFileCancel"; }));
    EXPECT_FALSE(h().isShown("replaceFileSkip"));
    h().pressKey(Qt::Key_Escape);
}

TEST_P(WorkflowViewTest, SeveralDroppedContainersOpenAndTheRestIsNamedInOneLine) {
    storeKeyPair();
    show();
    // Two containers mixed with a spreadsheet and a web address: the two open, and both refusals
    // share one notice.
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(publicKeyContainer("A.nocta")),
                   QUrl::fromLocalFile(QDir(filesFolder()).filePath("Bericht.xlsx")),
                   QUrl::fromLocalFile(passwordContainer("B.nocta")),
                   QUrl("https://halvren.example/C.nocta")});
    // One usable file is enough for the drop to be accepted as a whole.
    EXPECT_EQ(h().driver().drop(*data), Qt::CopyAction);
    ASSERT_TRUE(waitUntil([&] { return h().driver().all("containerEntry").size() == 2; }));
    EXPECT_EQ(h().text("containerNotice"), "Nur .nocta-Dateien können geöffnet werden.");
    EXPECT_NE(entryNamed(h(), "A.nocta"), nullptr);
    EXPECT_NE(entryNamed(h(), "B.nocta"), nullptr);
    h().screenshot("workflow-drop-several");
}

// A crash report's screenshot names no patient: with the list open, the file names, the path, the
// status line, the notice and the birth date are grey boxes, and the rest of the page is still seen.
TEST_P(WorkflowViewTest, TheCrashReportScreenshotHidesEveryTextThatCanNameAPatient) {
    storeKeyPair();
    show();
    const QString mueller = publicKeyContainer("Müller Erika.nocta");
    const QString schmidt = passwordContainer("Schmidt Hans.nocta");
    const QString kaputt = put("Kaputt.nocta", Bytes(64, 7));
    // Not a container, so it is refused and brings up the notice, one of the texts that must be
    // hidden.
    const QString brief = put("Brief an Müller.pdf", Bytes(8, 1));
    runTask(m_cubit->openDropped({mueller, schmidt, kaputt, brief}));
    ASSERT_TRUE(waitUntil([&] { return h().driver().all("containerEntry").size() == 3; }));
    // Shows the container with this path; with an unknown path the selection stays as it is. The
    // wait lets the page follow before a picture is taken.
    const auto select = [&](const QString& path) {
        const auto containers = m_cubit->state().containers; // select() publishes a new list
        for (const auto& container : containers) {
            if (container->path() == path) {
                m_cubit->select(container);
            }
        }
        QTest::qWait(50);
    };
    // The grey that hidden items are painted with. blank() compares for equality, so a different
    // shade in the snapshot would fail.
    const QColor redacted(0x9e, 0x9e, 0x9e);
    // The item's rectangle in the picture, one pixel in from its edges (the box's own border blends).
    const auto blank = [&](const QImage& picture, const char* name) {
        QQuickItem* item = h().item(name);
        // Items are measured in logical units and pictures in pixels. At a ratio of 2, a label at
        // (10, 20) of 100 x 30 covers 200 x 60 pixels from (20, 40), and 198 x 58 after the edge
        // is taken off.
        const qreal ratio = picture.devicePixelRatio();
        const QRectF scene = item->mapRectToScene(QRectF(QPointF(), item->size()));
        const QRect area = QRectF(scene.topLeft() * ratio, scene.size() * ratio)
                               .toAlignedRect()
                               .adjusted(1, 1, -1, -1)
                               .intersected(picture.rect());
        // An empty area would leave the loops with nothing to look at and pass as blank, so it is
        // reported as a failure of its own.
        EXPECT_FALSE(area.isEmpty()) << name;
        // bottom() and right() of a QRect are the last row and column inside it, hence the
        // inclusive comparison.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (picture.pixelColor(x, y) != redacted) {
                    return false;
                }
            }
        }
        return true;
    };
    const auto snapshot = [&] {
        // The predicate decides for each item whether it is covered, so a new item that can name a
        // patient has to be recognised by PatientData::isShownBy.
        QImage picture = windowSnapshot(h().window(), 100000, &PatientData::isShownBy);
        // blank() takes the ratio from the picture. A picture that claims 1 on a screen with 2
        // would be searched in the wrong place.
        picture.setDevicePixelRatio(h().window()->effectiveDevicePixelRatio());
        return picture;
    };

    // Right after opening: the list, the path of the one shown and the line about the other file.
    ASSERT_TRUE(h().isShown("containerList"));
    ASSERT_TRUE(h().isShown("containerNotice"));
    const QImage opened = snapshot();
    for (const char* name : {"containerListView", "filePathLabel", "containerNotice"}) {
        EXPECT_TRUE(blank(opened, name)) << name;
    }
    // The counter-check: a picture that is grey all over would satisfy the checks above, so
    // something harmless must still be visible.
    EXPECT_FALSE(blank(opened, "saveAllButton")) << "the page around them is still there";
    // Covering happens in the picture alone; the physician's own screen must not change when a
    // report is made.
    EXPECT_FALSE(blank(h().window()->grabWindow(), "containerListView"))
        << "the window itself keeps its list";

    // The damaged container is the one with an error message, so it has to be selected for the
    // status line to be on the page.
    select(kaputt);
    ASSERT_TRUE(h().isShown("messageLabel"));
    EXPECT_TRUE(blank(snapshot(), "messageLabel"));

    // The password container was not decrypted, so selecting it brings up the birth-date field
    // with room for a date to hide.
    select(schmidt);
    ASSERT_TRUE(waitUntil([&] { return h().isShown("birthDateField"); }));
    h().typeText("birthDateField", QStringLiteral("01.02.1990"));
    const QImage withBirthDate = snapshot();
    EXPECT_TRUE(blank(withBirthDate, "birthDateField"));
    EXPECT_TRUE(blank(withBirthDate, "filePathLabel"));
    withBirthDate.save(DORMELO_TEST_BUILD_DIR "/screenshots/crash-report-workflow-list.png");
}

TEST_P(WorkflowViewTest, ThePatientIsShownAskedAboutHandedBackAndDroppedWithTheKeyboard) {
    QTemporaryDir exchange(test::shortFolder());
    ASSERT_TRUE(exchange.isValid());
    // Saved before the page is shown. Requests, the answer file and the spreadsheet all use this
    // one folder, and the two abbreviations return in the answer's file name.
    runTask(m_account.gdtSettingsRepository->save({.exchangeFolder = exchange.path(),
                                                   .toolId = "SCHLAFTB",
                                                   .pvsId = "PRAX_EDV",
                                                   .toolAbbreviation = "SLTB",
                                                   .pvsAbbreviation = "PRAX",
                                                   .spreadsheetFolder = exchange.path()}));
    // Writes a request as the practice software would and hands its path to the holder directly,
    // without waiting for a folder to be watched. The file is closed first, so that its whole
    // content is on disk when it is read.
    const auto request = [&](const char* name, const QByteArray& bytes) {
        const QString path = QDir(exchange.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        runTask(m_cubit->takeRequest(path));
    };
    const auto focused = [&] {
        QQuickItem* item = h().window()->activeFocusItem();
        return item != nullptr ? item->objectName() : QString();
    };
    const auto accessibleName = [&](const QString& name) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(h().item(name));
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    show();
    request("a.gdt", test::gdtRequest);
    const QString mueller = "Patient: Müller, Anna, geb. 14.03.1961 (Nr. 4711)";
    ASSERT_TRUE(waitUntil([&] { return h().isShown("patientLine"); }));
    EXPECT_EQ(h().text("patientLine"), mueller);
    EXPECT_EQ(accessibleName("patientLine"), mueller);
    // Ties the line to the crash report's screenshot, which covers the items that this predicate
    // names.
    EXPECT_TRUE(PatientData::isShownBy(h().item("patientLine")));

    // The container's birth date is that of the patient in the request, so it is tried without
    // being typed and the container opens by itself.
    runTask(m_cubit->setFilePath(passwordContainer("Müller.nocta", "14.03.1961")));
    ASSERT_TRUE(waitUntil([&] { return h().isShown("handOverButton"); })) << "decrypted without typing";
    h().screenshot("workflow-patient");
    // Tab reaches both buttons, each with its name and the focus ring.
    QSet<QString> reached;
    // Twenty steps leave room to go round the page. The order is not checked here, only that both
    // buttons are reached; the set makes sure that each ring is examined once.
    for (int i = 0; i < 20; ++i) {
        h().pressKey(Qt::Key_Tab);
        const QString name = focused();
        if ((name == "handOverButton" || name == "dropPatientButton") && !reached.contains(name)) {
            reached << name;
            h().expectFocusRing(h().item(name));
        }
    }
    EXPECT_EQ(reached, (QSet<QString>{"handOverButton", "dropPatientButton"}));
    EXPECT_EQ(accessibleName("handOverButton"), "An Praxissoftware übergeben");
    EXPECT_EQ(accessibleName("dropPatientButton"), "Patient entfernen");

    // Another request while this diary was not handed back: asked, with the focus on "Abbrechen".
    QByteArray other = QByteArray(test::gdtRequest).replace("01330004711", "01330004712");
    request("b.gdt", other);
    // The diary is decrypted but not handed back, so switching at once would lose the link to its
    // patient. Enter on the focused "Abbrechen" therefore has to keep the first one.
    ASSERT_TRUE(waitUntil([&] { return focused() == "patientQuestionCancel"; }));
    EXPECT_TRUE(h().item("patientQuestionCancel")->property("visualFocus").toBool());
    EXPECT_TRUE(h().text("patientQuestion").contains("Nr. 4712"));
    EXPECT_EQ(accessibleName("patientQuestionConfirm"), "Patient wechseln");
    h().pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !h().isShown("patientQuestion"); }));
    EXPECT_EQ(h().text("patientLine"), mueller) << "Abbrechen keeps the patient";

    EXPECT_EQ(h().press(h().item("handOverButton"), test::QuickDriver::Press::spaceKey), 1);
    ASSERT_TRUE(waitUntil([&] { return h().text("messageLabel") == "An Praxissoftware übergeben."; }));
    // After the hand-over the button goes away, so the same diary is not offered for it a second
    // time.
    EXPECT_FALSE(h().isShown("handOverButton"));
    // The answer's name is made of the receiver's abbreviation, the sender's and the ending: PRAX
    // + SLTB + .GDT.
    EXPECT_TRUE(QFile::exists(QDir(exchange.path()).filePath("PRAXSLTB.GDT")));

    // Handed back: the next request replaces the patient at once.
    request("c.gdt", other);
    ASSERT_TRUE(waitUntil([&] { return h().text("patientLine").contains("Nr. 4712"); }));
    EXPECT_FALSE(h().isShown("patientQuestion"));
    // Removing the patient needs no confirmation at this point, so one press is enough to make the
    // line disappear.
    EXPECT_EQ(h().press(h().item("dropPatientButton"), test::QuickDriver::Press::accessibleAction), 1);
    EXPECT_TRUE(waitUntil([&] { return !h().isShown("patientLine"); }));
}

// Each test above runs twice, and the parameter becomes the end of its name: false gives "light",
// true gives "dark". The suffixes must differ, because googletest requires unique names.
INSTANTIATE_TEST_SUITE_P(LightAndDark, WorkflowViewTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace dormelo
