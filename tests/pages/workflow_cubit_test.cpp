/*
 * Drives WorkflowCubit along the physician's path: a container is picked, dropped or set by path,
 * decrypted with a stored key or a birth date, and its spreadsheet saved and opened. The fixture
 * records what the cubit publishes, and the tests compare either that sequence or the state shown
 * at the end. Operations begin as soon as they are called, so dialog answers are queued beforehand
 * and runTask then waits for the end. Actions on the chosen container go through onSelected, the
 * answer to a replace question through onAsking. Tables that share one cubit or one store set
 * keys, settings or files up again for each case that depends on them.
 */
#include "pages/decrypt_workflow/state/birth_date.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "repositories/key_record.h"
#include "support/wait.h"
#include "workflow_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace dormelo {

namespace {

using test::passwordState;
using test::publicKeyState;
using test::runTask;
using test::spreadsheet;
using test::waitUntil;

// Builds the state that has no container. plain(true) is the loading state, plain(false, true,
// text) a reported failure and plain(false) the state at rest.
Workflow plain(bool loading, bool error = false, QString message = {}) {
    Workflow state;
    state.loading = loading;
    state.error = error;
    state.message = std::move(message);
    return state;
}

// Keeps one cubit on the fixture's settings, keys, dialogs and URL opener, and a log of its
// states. A test that needs an untouched start makes a cubit of its own instead.
class WorkflowCubitTest : public ::testing::Test, public test::WorkflowFixture {
protected:
    // The log follows the cubit that exists now. A test that later puts another one into m_cubit
    // gets no entries from it and has to read shown().
    void SetUp() override {
        m_shown.emplace(m_cubit, [this](const WorkflowState& state) { m_published.push_back(state); });
    }

    // Runs an operation and returns what it published. Operations start at once, so they are
    // handed over unstarted.
    std::vector<WorkflowState> publishedBy(const std::function<QCoro::Task<void>()>& operation) {
        // Cleared before the operation is called, because the loading state may be published
        // within that call. What earlier steps of the test published is thereby left out of the
        // result.
        m_published.clear();
        runTask(operation());
        return m_published;
    }
    // The picker starts the opening without waiting for it: wait until it has settled, the
    // containers in the background included (the keys read for one run of openings serve every
    // container that joins it).
    void settle() {
        // A failed ASSERT leaves only this function, not the test that called it, so the
        // comparison after settle() still runs and reports the state reached.
        ASSERT_TRUE(
            waitUntil([this] { return !fieldsOf(m_cubit->shown()).loading && test::allSettled(*m_cubit); }));
    }
    QString storedDefaultFolder() {
        return runTask(m_settings->get()).defaultExportFilePath.value_or("<none>");
    }

    // Built from members of the base class, which are initialised before this one.
    std::shared_ptr<WorkflowCubit> m_cubit =
        std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
    std::vector<WorkflowState> m_published;
    // Declared after m_published, which its callback appends to, so it is destroyed first.
    // Optional because it is filled in SetUp, where the callback can capture the finished fixture.
    std::optional<test::ShownStates> m_shown;
};

// The other tests compare whole states, so they rest on these rules: which fields count for
// equality, and that copyWith keeps each field it is not given.
TEST_F(WorkflowCubitTest, StatesCompareAndCopyByTheirOwnRules) {
    Workflow a;
    Workflow b = a;
    // The tick means nothing without a container, so it does not make two plain states differ. In
    // the two container states below it does, since there it decides whether saving moves the
    // default folder.
    b.overrideDefault = true;
    EXPECT_EQ(a, b) << "a plain Workflow ignores overrideDefault";
    EXPECT_EQ(a.copyWith({.loading = true}).message, "");
    // Only loading is given, so the error flag and the text "x" have to survive the copy.
    EXPECT_EQ(plain(false, true, "x").copyWith({.loading = true}), plain(true, true, "x"));

    WorkflowNoctaV3 v3 = passwordState("/a.nocta");
    EXPECT_NE(WorkflowState(v3), WorkflowState(v3.copyWith({.overrideDefault = true})));
    EXPECT_NE(WorkflowState(v3), WorkflowState(passwordState("/b.nocta")));
    EXPECT_NE(WorkflowState(v3), WorkflowState(a)) << "another class is never equal";
    // Two copies in a row: the first adds data and password and must keep the path, the second
    // adds only the error and must keep the data.
    const WorkflowNoctaV3 decrypted = v3.copyWith({.decryptedData = QByteArray("x"), .password = "p"});
    EXPECT_EQ(decrypted.filePath, "/a.nocta");
    EXPECT_EQ(decrypted.copyWith({.error = true}).decryptedData, QByteArray("x")) << "not given: kept";

    const WorkflowNoctaV4 v4 = publicKeyState("/c.nocta", "data");
    EXPECT_NE(v4, v4.copyWith({.overrideDefault = true}));
    EXPECT_EQ(v4.copyWith({.message = "m"}).decryptedData, "data");
    // Both values are four bytes long, so a comparison by length alone would take them for equal.
    EXPECT_NE(publicKeyState("/c.nocta", "data"), publicKeyState("/c.nocta", "date")) << "bytes by content";
}

TEST_F(WorkflowCubitTest, OpeningAPathPublishesLoadingThenTheContainerOrAnError) {
    // The return type is spelled out so that the specific container state is converted to
    // WorkflowState here, which lets both kinds of expectation share one table column.
    const auto opened = [](const QString& path, const QByteArray& data) -> WorkflowState {
        return publicKeyState(path, data);
    };
    const auto failed = [](const QString& message) -> WorkflowState { return plain(false, true, message); };
    const QString damagedLine = ContainerCubit::openFailedMessageFor(ContainerCubit::damagedCause);
    QByteArray damaged;
    // The file is a function because each container is written only when its case runs, after the
    // key store was prepared. Its path is then handed to expected, which needs it for the state of
    // an opened container.
    const struct {
        const char* name;
        bool keyStored;
        std::function<QString()> file;
        std::function<WorkflowState(const QString&)> expected;
    } cases[] = {
        {"public-key container", true, [&] { return publicKeyContainer(); },
         [&](const QString& p) { return opened(p, spreadsheet); }},
        {"public-key container with empty payload", true,
         [&] { return publicKeyContainer("Leer.nocta", {}); },
         [&](const QString& p) { return opened(p, {}); }},
        {"password container", true, [&] { return passwordContainer(); },
         [](const QString& p) { return WorkflowState(passwordState(p)); }},
        {"password container without a type", true,
         [&] {
             // The type is left out of the container, and it is still expected to open as a
             // password container. Opening asks only for the password state, so the three payload
             // bytes need not be decryptable.
             return put("Alt.nocta", writeContainer(Bytes{1, 2, 3}, std::nullopt));
         },
         [](const QString& p) { return WorkflowState(passwordState(p)); }},
        {"no key pair, password container", false, [&] { return passwordContainer(); },
         [](const QString& p) { return WorkflowState(passwordState(p)); }},
        {"no key pair, damaged password container", false,
         [&] {
             Bytes bytes = writePasswordContainer(test::toBytes(spreadsheet), test::birthDate);
             // Flipping one bit always changes the byte, whatever its value, and the middle of the
             // file lies away from both ends. The damage is expected to show at opening, before a
             // birth date was typed.
             bytes[bytes.size() / 2] ^= 0x01;
             return put("Kaputt.nocta", bytes);
         },
         [&](const QString&) { return failed(damagedLine); }},
        {"no key pair, public-key container", false, [&] { return publicKeyContainer(); },
         [&](const QString&) { return failed(ContainerCubit::noPrivateKeyMessage); }},
        {"not a container", true,
         [&] {
             return put("Notiz.nocta", Bytes{'h', 'a', 'l', 'l', 'o'});
         },
         [&](const QString&) { return failed(damagedLine); }},
        {"damaged container", true,
         [&] {
             Bytes bytes = writePublicKeyContainer(test::toBytes(spreadsheet), keyPair().publicKey);
             // The matching key is stored in this case, so the failure has to be put down to the
             // damage and not to a foreign or absent key.
             bytes[bytes.size() / 2] ^= 0x01;
             return put("Kaputt.nocta", bytes);
         },
         [&](const QString&) { return failed(damagedLine); }},
        {"another physician's container", true,
         [&] {
             // The container is intact but made for a public key whose private half is not in the
             // store. It gets its own cause, so the physician is not told that the file is
             // damaged.
             return put("Fremd.nocta",
                        writePublicKeyContainer(test::toBytes(spreadsheet), otherKeyPair().publicKey));
         },
         [&](const QString&) {
             return failed(ContainerCubit::openFailedMessageFor(ContainerCubit::foreignKeyCause));
         }},
        {"another hull key", true,
         [&] {
             // The hull is sealed with a different key, so nothing inside can be read. That is
             // reported with the same line as damage.
             return put("Hülle.nocta", sealHull(Bytes{'{', '}'}, "0123456789abcdef0123456789abcdef"));
         },
         [&](const QString&) { return failed(damagedLine); }},
        {"vanished file", true, [&] { return QDir(filesFolder()).filePath("Weg.nocta"); },
         [&](const QString&) { return failed(ContainerCubit::openFailedMessage); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before it is stored again, so that a case with keyStored false does not inherit
        // the pair of the case before it.
        removeKeyPair();
        if (c.keyStored) {
            storeKeyPair();
        }
        // A new cubit for each case, so that no container or message of the previous case can
        // appear in the sequence compared below.
        auto cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
        std::vector<WorkflowState> published;
        const test::ShownStates following(cubit, [&](const WorkflowState& s) { published.push_back(s); });
        const QString path = c.file();
        runTask(cubit->setFilePath(path));
        // The whole sequence is compared: exactly two states in this order. An extra state in
        // between, or a result without the loading state before it, fails.
        EXPECT_EQ(published, (std::vector<WorkflowState>{plain(true), c.expected(path)}));
    }
}

TEST_F(WorkflowCubitTest, AStoredKeyRecordThatCannotBeReadFailsOnlyPublicKeyContainers) {
    // Stores text that is no key under the record's name. That differs from having no key: the
    // general failure message is expected, not the one asking for a key pair.
    ASSERT_TRUE(runTask(LocalStorage::instance().set("private_key", "kein Schlüssel")));
    EXPECT_EQ(
        publishedBy([&] { return m_cubit->setFilePath(publicKeyContainer()); }),
        (std::vector<WorkflowState>{plain(true), plain(false, true, ContainerCubit::openFailedMessage)}));
    // A password container does not ask for the key at all.
    const QString path = passwordContainer();
    EXPECT_EQ(publishedBy([&] { return m_cubit->setFilePath(path); }),
              (std::vector<WorkflowState>{plain(true), passwordState(path)}));
}

TEST_F(WorkflowCubitTest, APasswordContainerDecryptsWithoutAKeyPair) {
    // Checks the precondition in the store itself. With a private key present the test would not
    // show that the birth date alone is enough.
    ASSERT_FALSE(
        runTask(KeyManagementRepository(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom())
                    .getPrivateKey()));
    const QString path = passwordContainer();
    runTask(m_cubit->setFilePath(path));
    ASSERT_EQ(m_cubit->shown(), WorkflowState(passwordState(path)));
    // Takes ten characters, the length of a date such as 01.02.1990, so the text need not end in a
    // null byte.
    test::onSelected(m_cubit, &ContainerCubit::setPassword, QString::fromUtf8(test::birthDate.data(), 10));
    runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));
    EXPECT_EQ(decryptedDataOf(m_cubit->shown()), spreadsheet);
    EXPECT_FALSE(fieldsOf(m_cubit->shown()).error);
}

TEST_F(WorkflowCubitTest, PathsThatAreNoContainersAreIgnored) {
    storeKeyPair();
    // Absent, empty, an upper-case ending and a further ending after .nocta. The ending is matched
    // exactly as written, unlike .xlsx when saving, which counts in any case.
    for (const std::optional<QString>& path : std::initializer_list<std::optional<QString>>{
             std::nullopt, QString(), QString("C:\\Daten\\Bericht.NOCTA"),
             QString("C:\\Daten\\a.nocta.bak")}) {
        SCOPED_TRACE(path.value_or("<absent>").toStdString());
        // Empty means that not even a loading state was published; the path is turned down before
        // anything starts.
        EXPECT_TRUE(publishedBy([&] { return m_cubit->setFilePath(path); }).empty());
    }
}

TEST_F(WorkflowCubitTest, ThePickerShowsLoadingWhileOpenAndReturnsOnCancelOrAForeignName) {
    storeKeyPair();
    const QString container = publicKeyContainer();
    const struct {
        const char* name;
        std::optional<QString> answer;
        WorkflowState expected;
    } cases[] = {
        {"cancelled", std::nullopt, plain(false)},
        {"upper-case ending", QDir(filesFolder()).filePath("Bericht.NOCTA"), plain(false)},
        {"backup ending", QDir(filesFolder()).filePath("Bericht.nocta.bak"), plain(false)},
        {"a container", container, publicKeyState(container, spreadsheet)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh cubit, so returning after a cancel means plain(false). The
        // log still follows the cubit made at the start, which is why this test reads shown().
        m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
        // Set before the picker is opened, because the operation asks the dialog during the call.
        // Holding the answer back lets the test look at the state while the dialog is open.
        m_dialogs->holdNext();
        auto picking = m_cubit->openFilePicker();
        ASSERT_TRUE(m_dialogs->isHolding());
        EXPECT_EQ(m_cubit->shown(), WorkflowState(plain(true)));
        m_dialogs->release(c.answer);
        runTask(std::move(picking));
        settle();
        EXPECT_EQ(m_cubit->shown(), c.expected);
    }
    ASSERT_FALSE(m_dialogs->openRequests().isEmpty());
    // The first request is enough, since what the dialog is asked for does not depend on the
    // answer it gives later.
    const OpenFileRequest request = m_dialogs->openRequests().front();
    EXPECT_TRUE(request.title.isEmpty());
    ASSERT_EQ(request.filters.size(), 1);
    EXPECT_EQ(request.filters.front().nameFilter(), "Files (*.nocta)");
}

TEST_F(WorkflowCubitTest, ChoosingANewFileStartsOverWithoutTickOrPassword) {
    storeKeyPair();
    const QString first = passwordContainer();
    runTask(m_cubit->setFilePath(first));
    test::onSelected(m_cubit, &ContainerCubit::setPassword, "geheim");
    test::onSelected(m_cubit, &ContainerCubit::setOverrideDefault, true);
    const QString second = passwordContainer("Zweite.nocta");
    runTask(m_cubit->setFilePath(second));
    // Compared with the state of a container just opened. The password "geheim" or the tick
    // carried over from the first file would make the two differ.
    EXPECT_EQ(m_cubit->shown(), WorkflowState(passwordState(second)));
}

// The steps run on one open container, so the data column builds up: nothing at first, then the
// spreadsheet from the second step on, also through later failures.
TEST_F(WorkflowCubitTest, TheBirthDateDecryptsAsWrittenAndAWrongOneKeepsAnEarlierResult) {
    const QString path = passwordContainer("Passwort.nocta", "01.02.1990");
    runTask(m_cubit->setFilePath(path));
    // Fetches the current state anew on each call. std::get throws if the cubit has left the
    // password container, so a step that loses it cannot pass unnoticed.
    const auto v3 = [&] { return std::get<WorkflowNoctaV3>(m_cubit->shown()); };
    const QString notADate = birthDateFormatMessage;
    // Two kinds of failure are told apart: text that names no day gets this message, as 31.02.1990
    // does, while a real but wrong day such as 02.02.1990 gets the wrong-password message.
    // 1.2.1990 and 01021990 both have to match the container made with 01.02.1990.
    const struct {
        const char* name;
        QString password;
        bool error;
        QString message;
        std::optional<QByteArray> data;
    } steps[] = {
        {"empty password", "", true, notADate, std::nullopt},
        {"day and month of one digit", "1.2.1990", false, "", spreadsheet},
        {"no such day, after a right one", "31.02.1990", true, notADate, spreadsheet},
        {"wrong birth date", "02.02.1990", true, ContainerCubit::wrongPasswordMessage, spreadsheet},
        {"eight digits with spaces around", " 01021990 ", false, "", spreadsheet},
        {"two-digit year", "1.2.90", true, notADate, spreadsheet},
        {"a digit that is not ASCII", "01.02.199٠", true, notADate, spreadsheet},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        test::onSelected(m_cubit, &ContainerCubit::setPassword, s.password);
        // Spaces and short forms are evened out only for decrypting. The state keeps " 01021990 "
        // with its spaces, so the input field does not change under the physician's hands.
        EXPECT_EQ(v3().password, s.password) << "the typed text is kept as typed";
        runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));
        EXPECT_EQ(v3().error, s.error);
        EXPECT_EQ(v3().message, s.message);
        EXPECT_EQ(v3().decryptedData, s.data);
        EXPECT_FALSE(v3().loading);
    }
    // The last step left the format message, and this only types without decrypting. Neither
    // clearing nor checking the message on each key press is expected.
    test::onSelected(m_cubit, &ContainerCubit::setPassword, "01.02.19");
    EXPECT_EQ(v3().message, notADate) << "the message stays while typing";
}

// A decryption attempt reads the container again, and a vanished container changes nothing: so a
// message here shows that nothing was tried.
TEST_F(WorkflowCubitTest, ATextThatIsNoDateIsNotTried) {
    // A day and a month that do not exist, and the container's own date with a two-digit year. The
    // last one is not completed to 1990, although that would be the right birth date.
    for (const QString text : {"31.02.1990", "1.13.1990", "1.2.90"}) {
        SCOPED_TRACE(text.toStdString());
        const QString path = passwordContainer("Passwort.nocta", "01.02.1990");
        runTask(m_cubit->setFilePath(path));
        ASSERT_TRUE(QFile::remove(path));
        test::onSelected(m_cubit, &ContainerCubit::setPassword, text);
        runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));
        // Starts from the freshly opened container and changes only what the refusal may change.
        // The full comparison therefore also shows that no decrypted data was added and the
        // loading flag is off.
        WorkflowNoctaV3 expected = passwordState(path);
        expected.password = text;
        expected.error = true;
        expected.message = birthDateFormatMessage;
        EXPECT_EQ(m_cubit->shown(), WorkflowState(expected));
    }
}

// The container is read once, when it is opened: the birth date decrypts what was read then, even
// after the file was moved or deleted.
TEST_F(WorkflowCubitTest, APasswordContainerIsReadOnceSoItDecryptsAfterItsFileWent) {
    storeKeyPair();
    const QString path = passwordContainer();
    runTask(m_cubit->setFilePath(path));
    test::onSelected(m_cubit, &ContainerCubit::setPassword, QString::fromUtf8(test::birthDate.data(), 10));
    // Removed after the opening and before the decryption, so the spreadsheet can only come from
    // what the cubit kept in memory.
    ASSERT_TRUE(QFile::remove(path));
    runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));
    EXPECT_EQ(decryptedDataOf(m_cubit->shown()), spreadsheet);
    EXPECT_FALSE(fieldsOf(m_cubit->shown()).error);
}

TEST_F(WorkflowCubitTest, OperationsOutsideTheirStateDoNothing) {
    // No container has been chosen, so the setters have nothing to act on either. The last check
    // shows that the text and the tick left no trace.
    test::onSelected(m_cubit, &ContainerCubit::setPassword, "x");
    test::onSelected(m_cubit, &ContainerCubit::setOverrideDefault, true);
    EXPECT_TRUE(publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::decrypt); }).empty());
    EXPECT_TRUE(publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::saveFile); }).empty());
    // Saving has to stop before it asks for a file name, not merely publish nothing afterwards.
    EXPECT_TRUE(m_dialogs->requests().isEmpty());
    EXPECT_EQ(m_cubit->shown(), WorkflowState(Workflow{}));
}

TEST_F(WorkflowCubitTest, SavingWritesTheSpreadsheetWhereChosenAndMovesTheDefaultOnlyWhenTicked) {
    storeKeyPair();
    QTemporaryDir defaultFolder;
    QTemporaryDir target;
    const auto in = [&](const QString& name) { return QDir(target.path()).filePath(name); };
    // typed is what the dialog returns and written the file expected on disk. They differ in the
    // first case, where "export" becomes "export.xlsx", and defaultAfter moves only in the ticked
    // one.
    const struct {
        const char* name;
        std::optional<QString> storedDefault;
        bool tick;
        QString typed;
        QString expectedFolder; // where the dialog opens
        QString written;
        QString defaultAfter;
    } cases[] = {
        {"no default: the container's folder", std::nullopt, false, in("export"), filesFolder(),
         in("export.xlsx"), "<none>"},
        {"empty default: the container's folder", QString(), false, in("a.xlsx"), filesFolder(), in("a.xlsx"),
         ""},
        {"a default: opens there", defaultFolder.path(), false, in("b.xlsx"), defaultFolder.path(),
         in("b.xlsx"), defaultFolder.path()},
        {"an upper-case ending counts", std::nullopt, false, in("export.XLSX"), filesFolder(),
         in("export.XLSX"), "<none>"},
        {"ticked: the folder becomes the default", defaultFolder.path(), true, in("c.xlsx"),
         defaultFolder.path(), in("c.xlsx"), target.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case and before the saving, which uses it to choose the folder the
        // dialog opens in.
        runTask(m_settings->save(Settings{c.storedDefault}));
        runTask(m_cubit->setFilePath(publicKeyContainer()));
        // Set after the opening, because choosing a file starts over without the tick.
        test::onSelected(m_cubit, &ContainerCubit::setOverrideDefault, c.tick);
        m_dialogs->answerNext(c.typed);
        const auto published =
            publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::saveFile); });

        // The dialogs keep their earlier requests, so the last one belongs to this case.
        const SaveFileRequest request = m_dialogs->saveRequests().back();
        EXPECT_EQ(request.title, "Speicherort auswählen");
        EXPECT_EQ(request.proposedName, "Bericht.xlsx");
        EXPECT_EQ(request.initialFolder, c.expectedFolder);
        ASSERT_EQ(request.filters.size(), 1);
        EXPECT_EQ(request.filters.front().nameFilter(), "All Files (*.*)");
        EXPECT_EQ(request.defaultSuffix, "xlsx");
        EXPECT_TRUE(request.confirmOverwrite);

        // Opened under the completed name. Content left under the name as typed would not satisfy
        // this.
        QFile written(c.written);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), spreadsheet);
        EXPECT_EQ(storedDefaultFolder(), c.defaultAfter);
        // One state for the whole save. The opening and the tick do not count, since publishedBy
        // clears the log after them.
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(fieldsOf(published.front()).message, ContainerCubit::savedMessage);
        EXPECT_FALSE(fieldsOf(published.front()).error);
        // After saving, the container is still the open one, so its spreadsheet can be saved
        // again.
        EXPECT_TRUE(std::holds_alternative<WorkflowNoctaV4>(published.front()));
    }
}

TEST_F(WorkflowCubitTest, SavingAgainReplacesTheFileAndPublishesNothingNew) {
    storeKeyPair();
    runTask(m_cubit->setFilePath(publicKeyContainer()));
    const QString target = QDir(filesFolder()).filePath("Bericht.xlsx");
    ASSERT_NO_THROW(put("Bericht.xlsx", Bytes{'a', 'l', 't'}));
    // One answer for each of the two saves. The name already ends in .xlsx, so the dialog itself
    // has asked about overwriting and no further question follows.
    m_dialogs->answerNext(target);
    m_dialogs->answerNext(target);
    EXPECT_EQ(publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::saveFile); }).size(), 1u);
    // The second save ends in the state already shown, with the same message and the same path, so
    // there is nothing new to publish. The file is read only after it.
    EXPECT_TRUE(publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::saveFile); }).empty());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), spreadsheet);
}

// The physician types "Befund"; "Befund.xlsx" there belongs to another patient and no dialog asked
// about it.
TEST_F(WorkflowCubitTest, AFileUnderTheCompletedNameIsReplacedOnlyOnceThePhysicianAgrees) {
    storeKeyPair();
    const QByteArray otherPatient("Befund eines anderen Patienten");
    const QString typed = QDir(filesFolder()).filePath("Befund");
    const QString existing = typed + ".xlsx";
    // The value none is for the case in which no question comes up, so neither answer is given.
    enum class Answer { none, replace, decline };
    const struct {
        const char* name;
        QString answered; // by the save dialog
        Answer answer;
        bool asked;
        QByteArray contentAfter;
        QString messageAfter;
        QString defaultAfter;
    } cases[] = {
        {"declined: nothing written", typed, Answer::decline, true, otherPatient, "", "<none>"},
        {"replaced", typed, Answer::replace, true, spreadsheet, ContainerCubit::savedMessage, filesFolder()},
        {"the dialog answered with that name: it has asked", existing, Answer::none, false, spreadsheet,
         ContainerCubit::savedMessage, filesFolder()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Default and file are put back for each case. The "replaced" case moves the default and
        // overwrites Befund.xlsx, which would otherwise decide the outcome of the next one.
        runTask(m_settings->save(Settings{}));
        put("Befund.xlsx", test::toBytes(otherPatient));
        runTask(m_cubit->setFilePath(publicKeyContainer()));
        test::onSelected(m_cubit, &ContainerCubit::setOverrideDefault, true);
        // Taken after the tick, so that the question may add its target and nothing else, and
        // declining has to lead back to exactly this state with the tick still set.
        const WorkflowState before = m_cubit->shown();
        m_dialogs->answerNext(c.answered);
        runTask(test::onSelected(m_cubit, &ContainerCubit::saveFile));

        // The question names the completed path. With "Befund" typed it is about Befund.xlsx, the
        // file that would be lost.
        EXPECT_EQ(fieldsOf(m_cubit->shown()).replaceTarget, c.asked ? existing : QString());
        if (c.asked) {
            EXPECT_EQ(m_cubit->shown(), withReplaceTarget(before, existing)) << "only the question is new";
            QFile untouched(existing);
            ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
            EXPECT_EQ(untouched.readAll(), otherPatient) << "written before the physician answered";
        }
        if (c.answer == Answer::replace) {
            runTask(test::onAsking(m_cubit, &ContainerCubit::confirmReplace));
        } else if (c.answer == Answer::decline) {
            test::onAsking(m_cubit, &ContainerCubit::declineReplace);
            EXPECT_EQ(m_cubit->shown(), before) << "the spreadsheet stays ready to be saved";
        }

        EXPECT_TRUE(fieldsOf(m_cubit->shown()).replaceTarget.isEmpty());
        EXPECT_EQ(fieldsOf(m_cubit->shown()).message, c.messageAfter);
        QFile after(existing);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), c.contentAfter);
        // Although the tick is set in each case, the default moves only with a file that was
        // written. After declining it is still absent.
        EXPECT_EQ(storedDefaultFolder(), c.defaultAfter);
    }

    // Having declined, the physician saves under another name; answers without a question do nothing.
    put("Befund.xlsx", test::toBytes(otherPatient));
    m_dialogs->answerNext(typed);
    runTask(test::onSelected(m_cubit, &ContainerCubit::saveFile));
    test::onAsking(m_cubit, &ContainerCubit::declineReplace);
    const WorkflowState declined = m_cubit->shown();
    // The question was already declined, so this answer has no target left. That it writes nothing
    // shows only at the end, where Befund.xlsx still holds the other patient's text.
    runTask(test::onAsking(m_cubit, &ContainerCubit::confirmReplace));
    test::onAsking(m_cubit, &ContainerCubit::declineReplace);
    EXPECT_EQ(m_cubit->shown(), declined);
    // The completed name Befund-2.xlsx is not taken, so this save goes through without a question.
    m_dialogs->answerNext(typed + "-2");
    runTask(test::onSelected(m_cubit, &ContainerCubit::saveFile));
    QFile renamed(typed + "-2.xlsx");
    ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(renamed.readAll(), spreadsheet);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), otherPatient);
}

TEST_F(WorkflowCubitTest, ACancelledSaveDialogChangesNothing) {
    storeKeyPair();
    runTask(m_cubit->setFilePath(publicKeyContainer()));
    // Ticked on purpose: the default folder must not move just because the tick was set when the
    // dialog was cancelled.
    test::onSelected(m_cubit, &ContainerCubit::setOverrideDefault, true);
    m_dialogs->cancelNext();
    EXPECT_TRUE(publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::saveFile); }).empty());
    EXPECT_EQ(storedDefaultFolder(), "<none>");
}

TEST_F(WorkflowCubitTest, AFailedWriteSaysSoWritesNothingAndKeepsTheDefault) {
    storeKeyPair();
    QTemporaryDir readOnly;
    // Takes the write permission from the folder but leaves reading and entering it, so that only
    // creating a file there fails.
    ASSERT_TRUE(QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A folder already bears the name of the file to be written, so no file can take its place.
    ASSERT_TRUE(QDir(filesFolder()).mkdir("Ordner.xlsx"));
    const struct {
        const char* name;
        QString target;
        bool needsNonRoot; // root writes into any folder
    } cases[] = {
        {"folder that is gone", QDir(filesFolder()).filePath("weg/export.xlsx"), false},
        {"a folder under that name", QDir(filesFolder()).filePath("Ordner.xlsx"), false},
    // Windows ignores a folder's read-only flag and has no /proc.
#ifdef Q_OS_UNIX
        {"folder without write permission", QDir(readOnly.path()).filePath("export.xlsx"), true},
        {"a folder nobody may write, root included", "/proc/export.xlsx", false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef Q_OS_UNIX
        // Root passes over the permission bits, so the save would succeed and the case would prove
        // nothing. The /proc case covers a refused folder for root as well.
        if (c.needsNonRoot && ::geteuid() == 0) {
            continue;
        }
#endif
        // A value that matches none of the target folders, so a default moved by the failed save
        // would show up below.
        runTask(m_settings->save(Settings{"/vorher"}));
        runTask(m_cubit->setFilePath(publicKeyContainer()));
        test::onSelected(m_cubit, &ContainerCubit::setOverrideDefault, true);
        m_dialogs->answerNext(c.target);
        const auto published =
            publishedBy([&] { return test::onSelected(m_cubit, &ContainerCubit::saveFile); });
        ASSERT_EQ(published.size(), 1u);
        EXPECT_TRUE(fieldsOf(published.front()).error);
        EXPECT_EQ(fieldsOf(published.front()).message, ContainerCubit::saveFailedMessage);
        // Asks for a file and not just for existence, because in the case of Ordner.xlsx a folder
        // of that name is there and has to stay.
        EXPECT_FALSE(QFileInfo(c.target).isFile());
        // The targets already end in .xlsx. A second ending, or a save that gave way to a
        // neighbouring name, would leave a file here.
        EXPECT_FALSE(QFileInfo::exists(c.target + ".xlsx"));
        EXPECT_EQ(storedDefaultFolder(), "/vorher");
    }
    // Nothing else may be left behind in the folder either, such as a temporary file from an
    // attempt that was broken off.
    EXPECT_TRUE(QDir(readOnly.path()).isEmpty());
}

// The physician chooses a public-key container first, then generates or imports a pair in the menu,
// which stores it through the same key store. The container opens whatever was chosen since.
TEST_F(WorkflowCubitTest, AStoredKeyPairOpensTheContainerThatWaitedForIt) {
    const auto storeThroughTheMenusStore = [&] {
        ASSERT_TRUE(runTask(m_keys->saveKeys(keyPair().privateKey, keyPair().publicKey)));
    };
    const QString waiting = publicKeyContainer();
    const QString password = passwordContainer();
    // A later choice takes the place of the waiting container, so storing a key must not bring
    // that one back. A refused drop changes only the status line, so the container goes on
    // waiting.
    const struct {
        const char* name;
        std::function<void()> meanwhile; // after the missing key was reported
        std::function<WorkflowState()> expected;
    } cases[] = {
        {"nothing else", [] {}, [&]() -> WorkflowState { return publicKeyState(waiting, spreadsheet); }},
        {"a password container chosen since", [&] { runTask(m_cubit->setFilePath(password)); },
         [&]() -> WorkflowState { return passwordState(password); }},
        {"a refused drop said something else meanwhile",
         [&] { runTask(m_cubit->openDropped({QStringLiteral("/a/Bericht.xlsx")})); },
         [&]() -> WorkflowState { return publicKeyState(waiting, spreadsheet); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one cubit and one store, and the case before stored a pair. Without the
        // removal the container would open at once instead of waiting.
        removeKeyPair();
        runTask(m_cubit->setFilePath(waiting));
        ASSERT_EQ(m_cubit->shown(), WorkflowState(plain(false, true, ContainerCubit::noPrivateKeyMessage)));
        c.meanwhile();
        storeThroughTheMenusStore();
        // The first call can return at once if the opening has not begun yet. The pause gives it
        // time to begin, and the second call then waits for its end.
        settle();
        QTest::qWait(20); // an opening started now would have published its loading state already
        settle();
        EXPECT_EQ(m_cubit->shown(), c.expected());
    }
}

// Patients' apps that fetched an earlier public key still make containers for it: after the pair was
// replaced by a generated one and then by an imported backup, containers for all three keys open.
TEST_F(WorkflowCubitTest, ContainersForReplacedKeysStillOpen) {
    // Three pairs take part: the fixture's own one first, then this one, then c, which is made
    // here.
    const RsaKeyPair& b = otherKeyPair();
    const RsaKeyPair c = generateTestKeyPair(1024);
    storeKeyPair();
    std::vector<QString> containers{publicKeyContainer("A.nocta")};
    // Goes through the whole list each time. After the second pair it opens A and B, after the
    // imported one A, B and C, so a key dropped on replacement fails at its container.
    const auto allOpen = [&] {
        for (const QString& path : containers) {
            SCOPED_TRACE(path.toStdString());
            runTask(m_cubit->setFilePath(path));
            EXPECT_EQ(m_cubit->shown(), WorkflowState(publicKeyState(path, spreadsheet)));
        }
    };

    // A generated pair, stored once the overwrite question was confirmed.
    ASSERT_TRUE(runTask(m_keys->storeKeys(b.privateKey, b.publicKey)).saved());
    containers.push_back(put("B.nocta", writePublicKeyContainer(test::toBytes(spreadsheet), b.publicKey)));
    allOpen();

    // A backup of a pair from another computer.
    const std::string backup = keyBackupText(KeyManagementRepository::encode(c.privateKey).toStdString(),
                                             KeyManagementRepository::encode(c.publicKey).toStdString());
    ASSERT_TRUE(runTask(m_keys->importKeyPair(QString::fromStdString(backup))));
    containers.push_back(put("C.nocta", writePublicKeyContainer(test::toBytes(spreadsheet), c.publicKey)));
    allOpen();

    // Only the current pair is the pair; a container for no stored key still fails.
    EXPECT_EQ(runTask(m_keys->getPairedPublicKey()), c.publicKey);
    // The pair made here is stored nowhere, so the container matches neither the current key nor
    // an earlier one and counts as foreign.
    runTask(m_cubit->setFilePath(
        put("Fremd.nocta",
            writePublicKeyContainer(test::toBytes(spreadsheet), generateTestKeyPair(1024).publicKey))));
    EXPECT_EQ(m_cubit->shown(),
              WorkflowState(
                  plain(false, true, ContainerCubit::openFailedMessageFor(ContainerCubit::foreignKeyCause))));
}

// The page went (the physician signed out) while the container waited; later the pair is stored.
TEST_F(WorkflowCubitTest, AClosedOrGoneHolderNoLongerWaitsForKeys) {
    removeKeyPair();
    const QString waiting = publicKeyContainer();
    auto closed = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
    auto gone = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
    runTask(closed->setFilePath(waiting));
    runTask(gone->setFilePath(waiting));
    // Kept from before the closing, so that any later change to the closed cubit can be seen.
    const WorkflowState reported = closed->shown();
    closed->close();
    // Gives up the test's hold on the cubit. It has no state to compare afterwards; here it counts
    // that storing the pair does not reach into an object that is gone.
    gone.reset();
    ASSERT_TRUE(runTask(m_keys->saveKeys(keyPair().privateKey, keyPair().publicKey)));
    // Lets the event loop run, so that an opening wrongly started by the new pair would have time
    // to show itself.
    QTest::qWait(20);
    EXPECT_EQ(closed->shown(), reported);
}

TEST_F(WorkflowCubitTest, ADroppedContainerOpensAndAnythingElseIsRefusedKeepingWhatIsOpen) {
    storeKeyPair();
    const QString open = publicKeyContainer();
    const QString dropped = publicKeyContainer("Gezogen.nocta");
    const struct {
        const char* name;
        QStringList paths;
    } refused[] = {
        {"another ending", {QDir(filesFolder()).filePath("Bericht.xlsx")}},
        {"upper-case ending", {QDir(filesFolder()).filePath("Bericht.NOCTA")}},
        {"no file (text, or an address)", {QString()}},
        {"nothing at all", {}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Opened again for each case, because the refusal before it left an error in the state.
        runTask(m_cubit->setFilePath(open));
        runTask(m_cubit->openDropped(c.paths));
        // A refusal adds only the error and its text. Path and decrypted spreadsheet of the open
        // container stay, so the physician can still save it.
        EXPECT_EQ(
            m_cubit->shown(),
            WorkflowState(publicKeyState(open, spreadsheet)
                              .copyWith({.error = true, .message = WorkflowCubit::dropRefusedMessage})));
    }
    runTask(m_cubit->openDropped({dropped}));
    EXPECT_EQ(m_cubit->shown(), WorkflowState(publicKeyState(dropped, spreadsheet)));

    // While the file dialog is open, a drop is not taken.
    m_dialogs->holdNext();
    auto picking = m_cubit->openFilePicker();
    // Not even the refusal message appears: while the dialog is open, the drop has no effect at
    // all.
    EXPECT_TRUE(publishedBy([&] { return m_cubit->openDropped({open}); }).empty());
    m_dialogs->release(std::nullopt);
    runTask(std::move(picking));
    // The cancelled dialog returns to the container that was open before, and the ignored drop has
    // not taken its place.
    EXPECT_EQ(fieldsOf(m_cubit->shown()).filePath, dropped);
}

TEST_F(WorkflowCubitTest, TheSavedSpreadsheetAndItsFolderOpenUntilTheStatusLineChanges) {
    storeKeyPair();
    QTemporaryDir target;
    const QString saved = QDir(target.path()).filePath("Bericht.xlsx");
    // Opens the container anew each time, which also clears the message of an earlier step, and
    // ends with the saved message and its path in the state.
    const auto save = [&] {
        runTask(m_cubit->setFilePath(publicKeyContainer()));
        m_dialogs->answerNext(saved);
        runTask(test::onSelected(m_cubit, &ContainerCubit::saveFile));
        ASSERT_EQ(fieldsOf(m_cubit->shown()).message, ContainerCubit::savedMessage);
    };

    test::onSelected(m_cubit, &ContainerCubit::openSavedFile);
    test::onSelected(m_cubit, &ContainerCubit::openSavedFolder);
    EXPECT_TRUE(m_urls->openedFiles().isEmpty()) << "nothing saved yet";

    save();
    EXPECT_EQ(fieldsOf(m_cubit->shown()).savedPath, saved);
    test::onSelected(m_cubit, &ContainerCubit::openSavedFile);
    test::onSelected(m_cubit, &ContainerCubit::openSavedFolder);
    EXPECT_EQ(m_urls->openedFiles(),
              (QList<QUrl>{QUrl::fromLocalFile(saved), QUrl::fromLocalFile(target.path())}));
    EXPECT_EQ(fieldsOf(m_cubit->shown()).message, ContainerCubit::savedMessage);

    // One of the two fails (the file moved, or no program for it): said in the status line, and
    // both buttons stay, since the other one may still work.
    const struct {
        // Pointers to member functions, so that each button takes a turn as the one that fails
        // while the other one has to work afterwards.
        void (ContainerCubit::*fails)();
        const char* message;
        void (ContainerCubit::*thenWorks)();
        QString opened;
    } failures[] = {
        {&ContainerCubit::openSavedFile, ContainerCubit::openSavedFileFailedMessage,
         &ContainerCubit::openSavedFolder, target.path()},
        {&ContainerCubit::openSavedFolder, ContainerCubit::openSavedFolderFailedMessage,
         &ContainerCubit::openSavedFile, saved},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.message);
        save();
        // Switched off only for the one call and on again before the other button is tried, so the
        // second attempt depends solely on the path still being kept.
        m_urls->setCanLaunch(false);
        test::onSelected(m_cubit, failure.fails);
        EXPECT_TRUE(fieldsOf(m_cubit->shown()).error);
        EXPECT_EQ(fieldsOf(m_cubit->shown()).message, failure.message);
        EXPECT_EQ(fieldsOf(m_cubit->shown()).savedPath, saved);
        m_urls->setCanLaunch(true);
        // Counted after the failed attempt, so the comparison sees only what the second button
        // opened, whether or not the failed one was recorded.
        const qsizetype before = m_urls->openedFiles().size();
        test::onSelected(m_cubit, failure.thenWorks);
        EXPECT_EQ(m_urls->openedFiles().mid(before), QList<QUrl>{QUrl::fromLocalFile(failure.opened)});
    }

    // Any other message takes the saved file with it; only the loading flag leaves it.
    save();
    m_dialogs->holdNext();
    auto picking = m_cubit->openFilePicker();
    // Loading is on while the dialog is open, and the path has to outlast it. Otherwise cancelling
    // would take the two buttons away although nothing had changed.
    EXPECT_EQ(fieldsOf(m_cubit->shown()).savedPath, saved);
    m_dialogs->release(std::nullopt);
    runTask(std::move(picking));
    EXPECT_EQ(fieldsOf(m_cubit->shown()).savedPath, saved);
    // An empty drop is refused with its own message. That replaces the saved message, and the path
    // goes with it.
    runTask(m_cubit->openDropped({}));
    EXPECT_EQ(fieldsOf(m_cubit->shown()).savedPath, "");
    save();
    runTask(m_cubit->setFilePath(passwordContainer()));
    EXPECT_EQ(fieldsOf(m_cubit->shown()).savedPath, "");
}

TEST_F(WorkflowCubitTest, OutputNamesAndFoldersFollowWindowsPaths) {
    const struct {
        QString path;
        QString name;
        QString folder;
    } cases[] = {
        {"C:\\Daten\\Bericht.nocta", "Bericht", "C:\\Daten"},
        {"C:\\Daten\\a.nocta.nocta", "a", "C:\\Daten"},
        {"C:\\x.noctaBericht.nocta", "xBericht", "C:\\"},
        {"/home/arzt/Praxis/Müller.nocta", "Müller", "/home/arzt/Praxis"},
        {"C:/gemischt\\pfad/Datei.nocta", "Datei", "C:/gemischt\\pfad"},
        {"/Bericht.nocta", "Bericht", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainerCubit::_outputFileName(c.path), c.name) << c.path.toStdString();
        EXPECT_EQ(ContainerCubit::folderOf(c.path), c.folder) << c.path.toStdString();
    }
}

// The ending has to include the dot: "Tagebuch xlsx" and "Tagebuch.xls" both get .xlsx added. A
// name that already has it in any case stays exactly as typed, so no second file appears beside
// it.
TEST_F(WorkflowCubitTest, TheXlsxEndingCountsInAnyCaseAndIsAddedOtherwise) {
    const struct {
        QString chosen;
        QString written;
    } cases[] = {
        {"Tagebuch", "Tagebuch.xlsx"},           {"Tagebuch.xlsx", "Tagebuch.xlsx"},
        {"Tagebuch.XLSX", "Tagebuch.XLSX"},      {"C:\\Befunde\\Tagebuch.XlsX", "C:\\Befunde\\Tagebuch.XlsX"},
        {"Tagebuch.xls", "Tagebuch.xls.xlsx"},   {"Tagebuch.XLSX.bak", "Tagebuch.XLSX.bak.xlsx"},
        {"Tagebuch xlsx", "Tagebuch xlsx.xlsx"}, {"Müller.Xlsx", "Müller.Xlsx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainerCubit::withXlsxEnding(c.chosen), c.written) << c.chosen.toStdString();
    }
}

// Excel holds a spreadsheet it shows open, so saving over it fails there with a sharing violation.
TEST_F(WorkflowCubitTest, ASaveThatFailsBecauseAnotherProgramHoldsTheFileSaysWhatToDo) {
    // Only inUse gets advice with the file's name, taken from the end of the path with either
    // separator. The failure is passed in directly, so no file has to be locked and the cases run
    // on every platform.
    const struct {
        FileWriteFailure failure;
        QString path;
        QString message;
    } cases[] = {
        {FileWriteFailure::inUse, "C:\\Befunde\\Befund.xlsx",
         "Die Datei „Befund.xlsx“ ist in einem anderen Programm geöffnet. Bitte schließen Sie sie und "
         "versuchen Sie es erneut."},
        {FileWriteFailure::inUse, "/home/arzt/Müller 2.XLSX",
         "Die Datei „Müller 2.XLSX“ ist in einem anderen Programm geöffnet. Bitte schließen Sie sie und "
         "versuchen Sie es erneut."},
        {FileWriteFailure::accessDenied, "C:/Befunde/Befund.xlsx", ContainerCubit::saveFailedMessage},
        {FileWriteFailure::diskFull, "C:/Befunde/Befund.xlsx", ContainerCubit::saveFailedMessage},
        {FileWriteFailure::other, "C:/Befunde/Befund.xlsx", ContainerCubit::saveFailedMessage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainerCubit::saveFailedMessageFor(c.failure, c.path), c.message) << c.path.toStdString();
    }
}

TEST_F(WorkflowCubitTest, DecodingRunsOffTheUiThreadAndAClosedHolderPublishesNothing) {
    storeKeyPair();
    // Large enough that decoding takes many event-loop turns.
    const QString path = publicKeyContainer("Gross.nocta", spreadsheet.repeated(200));
    int turns = 0;
    // Starts below zero so that the check further down also fails if no settled state ever
    // arrives.
    int turnsWhileLoading = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // With an interval of zero the timer fires whenever the event loop comes round, so turns
    // counts how often the loop was free to run.
    ticker.start(0);
    const test::ShownStates following(m_cubit, [&](const WorkflowState& s) {
        if (fieldsOf(s).loading) {
            // Counting begins anew with the loading state, so turns from before the opening do not
            // count towards it.
            turns = 0;
        } else {
            turnsWhileLoading = turns;
        }
    });
    runTask(m_cubit->setFilePath(path));
    EXPECT_GT(turnsWhileLoading, 0) << "the event loop did not run while the container was decoded";
    EXPECT_TRUE(std::holds_alternative<WorkflowNoctaV4>(m_cubit->shown()));

    auto cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
    auto opening = cubit->setFilePath(path);
    // The opening has already published its loading state by now, but its result is still to come.
    cubit->close();
    runTask(std::move(opening));
    // The opening runs to its end, yet the closed cubit keeps the loading state: the result is
    // dropped and not shown.
    EXPECT_EQ(cubit->shown(), WorkflowState(plain(true)));
}

} // namespace
} // namespace dormelo
