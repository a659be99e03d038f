/*
 * Drives the Qt-backed file dialogs as visible widgets, then puts the scripted ones through the
 * same request types. A Qt test starts a coroutine that runs up to the open dialog, finds that
 * dialog among the application's top-level widgets, inspects it, accepts or rejects it, and waits
 * for the coroutine to store its answer. The dialog must have vanished before the next one opens,
 * because the lookup takes the first visible one it meets. The scripted dialogs need no widgets:
 * answers are queued beforehand and the recorded requests are read back.
 */
#include "core/errors.h"
#include "platform/file_dialogs.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

OpenFileRequest openRequest(QList<FileFilter> filters) {
    OpenFileRequest request;
    request.filters = std::move(filters);
    return request;
}

// Leaves defaultSuffix unset; a test that wants an ending added sets it on the returned request.
SaveFileRequest saveRequest(QString title, QString proposedName, QString folder, QList<FileFilter> filters) {
    SaveFileRequest request;
    request.title = std::move(title);
    request.proposedName = std::move(proposedName);
    request.initialFolder = std::move(folder);
    request.filters = std::move(filters);
    return request;
}

FolderRequest folderRequest(QString title) {
    FolderRequest request;
    request.title = std::move(title);
    return request;
}

using test::runTask;
using test::waitUntil;

// Keeps a started dialog's answer; QCoro tasks run eagerly up to their first wait.
QCoro::Task<void> capture(QCoro::Task<std::optional<QString>> task, std::optional<QString>& answer,
                          bool& done) {
    // The answer goes into the caller's variables by reference, so these must outlive the wait. If
    // the task throws, done stays false.
    answer = co_await std::move(task);
    done = true;
}

// Returns null while no dialog is visible. The pointer is borrowed: look it up again after a
// dialog has closed.
QFileDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The list of top-level widgets includes hidden ones, so a dialog that has closed but
        // still exists must not count.
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

class QtFileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // An open dialog in ExistingFile mode accepts only a name that is on disk. The empty file
        // is enough, and it is closed when this object goes out of scope.
        QFile existing(m_dir.filePath("Bericht.nocta"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QtFileDialogs m_dialogs{/*useNative=*/false};
};

TEST_F(QtFileDialogsTest, EachDialogIsSetUpAsRequestedAndAnswersWithThePathOrNothing) {
    const QString folder = m_dir.path();
    const FileFilter nocta{"Files", {"*.nocta"}};
    const FileFilter all{"All Files", {"*.*"}};
    // Each row opens a dialog, checks its setup, answers it and names the expected path, with
    // nullopt for a cancel. The opening is wrapped in a function because tasks start eagerly:
    // calling openFile() while the table is built would show the dialogs together.
    const struct {
        const char* name;
        std::function<QCoro::Task<std::optional<QString>>()> open;
        std::function<void(QFileDialog&)> check;
        std::function<void(QFileDialog&)> answer;
        std::optional<QString> expected;
    } cases[] = {
        {"open: one existing file, one filter", [&] { return m_dialogs.openFile(openRequest({nocta})); },
         [&](QFileDialog& d) {
             EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
             EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
             EXPECT_EQ(d.nameFilters(), QStringList{"Files (*.nocta)"});
         },
         [&](QFileDialog& d) {
             // The directory comes first, since the bare file name on the next line is resolved
             // against it.
             d.setDirectory(folder);
             d.selectFile("Bericht.nocta");
             // accept() is protected in QFileDialog, so it is called by name through the
             // meta-object; reject() is public and can be called directly.
             QMetaObject::invokeMethod(&d, "accept");
         },
         QDir(folder).filePath("Bericht.nocta")},
        {"open cancelled", [&] { return m_dialogs.openFile(openRequest({nocta})); }, [](QFileDialog&) {},
         [](QFileDialog& d) { d.reject(); }, std::nullopt},
        {"save: title, proposed name, folder, overwrite prompt, the ending added to a bare name",
         [&] {
             SaveFileRequest request = saveRequest("Speicherort auswählen", "Bericht.xlsx", folder, {all});
             request.defaultSuffix = "xlsx";
             return m_dialogs.saveFile(request);
         },
         [&](QFileDialog& d) {
             EXPECT_EQ(d.windowTitle(), "Speicherort auswählen");
             EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
             EXPECT_EQ(d.nameFilters(), QStringList{"All Files (*.*)"});
             // Canonical paths are compared because a temporary folder may be reached through a
             // symbolic link.
             EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(folder).canonicalPath());
             EXPECT_EQ(QFileInfo(d.selectedFiles().value(0)).fileName(), "Bericht.xlsx");
             EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
             EXPECT_EQ(d.defaultSuffix(), "xlsx");
         },
         [&](QFileDialog& d) {
             // With the suffix "xlsx", the bare "export" becomes "export.xlsx". No such file
             // exists in the folder, so no overwrite question holds up accept().
             d.selectFile(QDir(folder).filePath("export"));
             QMetaObject::invokeMethod(&d, "accept");
         },
         QDir(folder).filePath("export.xlsx")},
        {"folder", [&] { return m_dialogs.selectFolder(folderRequest("Speicherort auswählen")); },
         [](QFileDialog& d) {
             EXPECT_EQ(d.windowTitle(), "Speicherort auswählen");
             EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
             EXPECT_TRUE(d.testOption(QFileDialog::ShowDirsOnly));
         },
         [&](QFileDialog& d) {
             d.setDirectory(folder);
             d.selectFile(folder);
             QMetaObject::invokeMethod(&d, "accept");
         },
         folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> answer;
        bool done = false;
        auto running = capture(c.open(), answer, done);
        ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
        QFileDialog* dialog = shownDialog();
        c.check(*dialog);
        c.answer(*dialog);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Stops here on a mismatch, which keeps the dereference of the answer below valid.
        ASSERT_EQ(answer.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(QDir::cleanPath(*answer), QDir::cleanPath(*c.expected));
        }
        // Without this wait the next row could find the dialog of this one.
        ASSERT_TRUE(waitUntil([] { return shownDialog() == nullptr; }));
    }
}

// The physician types "Befund" where "Befund.xlsx" belongs to another patient: the dialog's own
// question names the file that would be replaced.
TEST_F(QtFileDialogsTest, TheReplaceQuestionIsAboutTheNameWithItsEnding) {
    QFile existing(m_dir.filePath("Befund.xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    SaveFileRequest request = saveRequest("Speicherort auswählen", "Bericht.xlsx", m_dir.path(), {});
    request.defaultSuffix = "xlsx";
    std::optional<QString> answer;
    bool done = false;
    auto running = capture(m_dialogs.saveFile(request), answer, done);
    ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
    QFileDialog* dialog = shownDialog();
    // "Befund" itself does not exist, only "Befund.xlsx". The question therefore appears only if
    // the suffix is added before the check for an existing file; otherwise the noted text would
    // stay empty.
    dialog->selectFile(m_dir.filePath("Befund"));

    // The question runs its own event loop inside accept(): answer it from a timer.
    QString asked;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                // The text is read before the click, which closes the box.
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    answering.start(20);
    // Queued, so the call returns at once and accept() runs from the event loop while the test
    // waits for done.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(asked.contains("Befund.xlsx")) << asked.toStdString();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(QDir::cleanPath(*answer), QDir::cleanPath(m_dir.filePath("Befund.xlsx")));
    ASSERT_TRUE(waitUntil([] { return shownDialog() == nullptr; }));

#if !defined(Q_OS_WIN)
    // A native dialog here would ask about the bare name and get the ending only afterwards: the
    // ending is left to the caller, which asks about the final name itself.
    QtFileDialogs native;
    // Still true from the first dialog; left so, the last wait would pass without the second
    // answer.
    done = false;
    auto nativeRunning = capture(native.saveFile(request), answer, done);
    ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
    // The same request still carries "xlsx", so an empty suffix shows that it was withheld from
    // the dialog.
    EXPECT_TRUE(shownDialog()->defaultSuffix().isEmpty());
    shownDialog()->reject();
    ASSERT_TRUE(waitUntil([&] { return done; }));
#endif
}

// "Datei wählen" takes several containers at once; a cancel answers with none.
TEST_F(QtFileDialogsTest, TheOpenDialogForSeveralFilesAnswersWithEveryChosenOne) {
    QFile second(m_dir.filePath("Zweiter.nocta"));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    second.close();
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "two chosen");
        QStringList answer{"<none>"};
        bool done = false;
        // The lambda object is gone after this statement while the coroutine is still suspended.
        // Captures would dangle, so the task and the references are passed as parameters, which
        // live in the coroutine frame.
        auto running = [](QCoro::Task<QStringList> task, QStringList& paths,
                          bool& finished) -> QCoro::Task<void> {
            paths = co_await std::move(task);
            finished = true;
        }(m_dialogs.openFiles(openRequest({{"Files", {"*.nocta"}}})), answer, done);
        ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
        QFileDialog* dialog = shownDialog();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Files (*.nocta)"});
        if (cancelled) {
            dialog->reject();
        } else {
            dialog->setDirectory(m_dir.path());
            // Qt's dialog reads several quoted names, separated by spaces, as several chosen
            // files.
            dialog->selectFile("\"Bericht.nocta\" \"Zweiter.nocta\"");
            QMetaObject::invokeMethod(dialog, "accept");
        }
        ASSERT_TRUE(waitUntil([&] { return done; }));
        QStringList expected;
        if (!cancelled) {
            expected = {QDir(m_dir.path()).filePath("Bericht.nocta"),
                        QDir(m_dir.path()).filePath("Zweiter.nocta")};
        }
        for (QString& path : answer) {
            path = QDir::cleanPath(path);
        }
        // The order of the chosen files is not part of the check; the expected list is already in
        // sorted order.
        answer.sort();
        EXPECT_EQ(answer, expected);
        ASSERT_TRUE(waitUntil([] { return shownDialog() == nullptr; }));
    }
}

// One queue serves the three kinds of dialog: the open request takes the path, the save request
// the cancel, the first folder request the failure. The second folder request finds the queue
// empty and throws as well.
TEST(ScriptedFileDialogsTest, AnswersInOrderRecordsRequestsHoldsAndFails) {
    ScriptedFileDialogs dialogs;
    dialogs.answerNext("/a/b.nocta");
    dialogs.cancelNext();
    dialogs.failNext();
    EXPECT_EQ(runTask(dialogs.openFile(openRequest({{"Files", {"*.nocta"}}}))), "/a/b.nocta");
    EXPECT_EQ(runTask(dialogs.saveFile(saveRequest("T", "x.xlsx", "", {}))), std::nullopt);
    EXPECT_THROW(runTask(dialogs.selectFolder(folderRequest("F"))), Error);
    EXPECT_THROW(runTask(dialogs.selectFolder(folderRequest("G"))), Error) << "nothing scripted";
    // Failed requests are recorded too: one open, one save and two folder requests make four.
    ASSERT_EQ(dialogs.requests().size(), 4);
    EXPECT_EQ(dialogs.openRequests().value(0).filters.value(0).nameFilter(), "Files (*.nocta)");
    EXPECT_EQ(dialogs.saveRequests().value(0).proposedName, "x.xlsx");
    EXPECT_EQ(dialogs.folderRequests().size(), 2);

    dialogs.holdNext();
    std::optional<QString> answer;
    bool done = false;
    auto running = capture(dialogs.openFile({}), answer, done);
    // No event loop has to run first: the task has already reached its wait when capture()
    // returns.
    EXPECT_TRUE(dialogs.isHolding());
    EXPECT_FALSE(done);
    // Supplies the held request's answer, after which the suspended task can finish.
    dialogs.release("/c.nocta");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(answer, "/c.nocta");
}

} // namespace
} // namespace dormelo
