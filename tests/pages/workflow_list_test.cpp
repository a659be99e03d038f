// The list of open containers: several opened at once, each result applied to its own container
// whatever happens meanwhile, "Alle speichern" and closing. The order of events is forced by holding
// a dialog or the keyring's answer at a gate.
#include "core/fire_and_forget.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "support/wait.h"
#include "workflow_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::passwordState;
using test::publicKeyState;
using test::runTask;
using test::spreadsheet;
using test::waitUntil;

// Differs from the spreadsheet, so the content of a file tells whether it was replaced or left
// alone.
const QByteArray otherPatient("Befund eines anderen Patienten");

// Tests that run through a table of cases put a new cubit into m_cubit for each one. The lambdas
// in those tables reach it through this, so they act on the cubit of the case being run, not on
// the one present when the table was built.
class WorkflowListTest : public ::testing::Test, public test::WorkflowFixture {
protected:
    // The container opened from this path; fails the test when there is none.
    std::shared_ptr<ContainerCubit> entryOf(const QString& path) {
        const std::shared_ptr<ContainerCubit> found = m_cubit->state().find(path);
        if (!found) {
            ADD_FAILURE() << "no entry for " << path.toStdString();
            // ADD_FAILURE marks the test as failed but lets it go on. An unlisted container is
            // returned rather than null, so that callers writing entryOf(path)->state() do not
            // crash before the failure is reported.
            return std::make_shared<ContainerCubit>(QString(), ContainerCubit::Dependencies{});
        }
        return found;
    }
    QStringList listedPaths() const {
        QStringList paths;
        for (const auto& container : m_cubit->state().containers) {
            paths << container->path();
        }
        return paths;
    }
    QString selectedPath() const {
        const auto& selected = m_cubit->state().selected;
        return selected ? selected->path() : QString();
    }
    // The member hides the free function of the same name, hence the qualified call. An empty list
    // counts as settled.
    bool allSettled() const { return test::allSettled(*m_cubit); }
    // Looks for the object, not the path: opening a file again puts a new container under the same
    // path, and the old one must then count as gone.
    bool listed(const std::shared_ptr<ContainerCubit>& container) const {
        const auto& containers = m_cubit->state().containers;
        return std::find(containers.begin(), containers.end(), container) != containers.end();
    }
    // A file that cannot be opened gives the same empty result as an empty file. Where absence
    // itself matters, the tests ask QFileInfo::exists.
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A public-key container whose opening waits, after its file was read, for the keyring's
    // answer about the private key until the gate opens.
    QCoro::Task<void> openHeldAtTheKeyring(const QString& path) {
        // The gate has to be set before the opening starts, or the read could pass it. The task is
        // returned unfinished; the caller opens the gate and then runs it to its end.
        m_secrets->holdNextRead(KeyManagementRepository::privateKeyStorageKey);
        auto opening = m_cubit->setFilePath(path);
        EXPECT_TRUE(waitUntil([&] { return m_secrets->isHolding(); }));
        return opening;
    }

    std::shared_ptr<WorkflowCubit> m_cubit =
        std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
};

// A result that arrives while the physician went on with other containers lands on its own.
TEST_F(WorkflowListTest, AnOpeningThatArrivesLateLandsOnItsOwnContainerOrNowhere) {
    storeKeyPair();
    const QString held = publicKeyContainer("Gehalten.nocta");
    const QString other = passwordContainer("Andere.nocta");
    // Each case says what happens while the keyring's answer is held, then which paths must be
    // listed and what the page must show once it has arrived.
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        QStringList listed;
        WorkflowState shown;
    } cases[] = {
        {"another container arrives",
         [&] { fireAndForget(m_cubit->setFilePath(other)); },
         {held, other},
         passwordState(other)},
        {"it is closed", [&] { m_cubit->closeContainer(m_cubit->state().selected); }, {}, Workflow{}},
        {"it is closed after another arrived",
         [&] {
             // Remembered first, because opening the other container moves the selection to it,
             // and closing the selected one would then close the wrong container.
             const auto heldId = m_cubit->state().selected;
             fireAndForget(m_cubit->setFilePath(other));
             m_cubit->closeContainer(heldId);
         },
         {other},
         passwordState(other)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cubit starts with an empty list, so nothing opened in one case is still listed in
        // the next.
        m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
        auto opening = openHeldAtTheKeyring(held);
        c.meanwhile();
        m_secrets->open();
        runTask(std::move(opening));
        // The container opened in the meantime was started with fireAndForget and leaves no task
        // to run, so its end is seen only by watching the list.
        ASSERT_TRUE(waitUntil([&] { return allSettled(); }));
        EXPECT_EQ(listedPaths(), c.listed);
        EXPECT_EQ(m_cubit->shown(), c.shown);
        // In the first case the late result belongs to a container that is no longer shown. It
        // must hold its data there while the page stays on the other one.
        if (c.listed.contains(held)) {
            EXPECT_EQ(entryOf(held)->state(), WorkflowState(publicKeyState(held)));
        }
    }
}

// The keyring answers "no key" to a lookup that began before the menu stored a pair: the container
// must not stay on "Privater Schlüssel nicht vorhanden.". And every container that did wait for a
// pair opens once one is stored.
TEST_F(WorkflowListTest, AKeyPairStoredWhileContainersOpenOrWaitOpensEveryOne) {
    const QString first = publicKeyContainer("Erster.nocta");
    const QString second = publicKeyContainer("Zweiter.nocta");
    const QString password = passwordContainer();
    // Stores through m_keys, the repository the cubit itself was given, where storeKeyPair() makes
    // one of its own. The ASSERT leaves only this lambda, not the test.
    const auto storeInTheMenu = [&] {
        ASSERT_TRUE(runTask(m_keys->saveKeys(keyPair().privateKey, keyPair().publicKey)));
    };

    // No pair has been stored at this point. The lookup is held, the pair is stored behind its
    // back, and only then is the lookup let go with its outdated answer.
    auto opening = openHeldAtTheKeyring(first);
    storeInTheMenu();
    m_secrets->open();
    runTask(std::move(opening));
    ASSERT_TRUE(waitUntil([&] { return allSettled(); }));
    EXPECT_EQ(m_cubit->shown(), WorkflowState(publicKeyState(first)));

    // The second half needs a keyring without keys again, so that both public-key containers end
    // up waiting.
    removeKeyPair();
    m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
    runTask(m_cubit->openFiles({first, password, second}));
    const WorkflowState waiting = Workflow{}.copyWith(
        {.error = true, .message = ContainerCubit::noPrivateKeyMessage, .loading = false});
    EXPECT_EQ(entryOf(first)->state(), waiting);
    EXPECT_EQ(entryOf(second)->state(), waiting);
    EXPECT_EQ(statusTextOf(entryOf(second)->state()), "Privater Schlüssel nicht vorhanden.");
    // The password container is chosen so that the openings set off by the new pair would show up
    // if they moved the selection to one of their own.
    m_cubit->select(entryOf(password));
    storeInTheMenu();
    // Nothing is called on the cubit after the pair is stored; the waiting containers have to open
    // in answer to the storing alone.
    ASSERT_TRUE(waitUntil([&] { return allSettled(); }));
    EXPECT_EQ(entryOf(first)->state(), WorkflowState(publicKeyState(first)));
    EXPECT_EQ(entryOf(second)->state(), WorkflowState(publicKeyState(second)));
    EXPECT_EQ(m_cubit->shown(), WorkflowState(passwordState(password))) << "the choice stays";
}

// The keyring is asked, and the keys made ready, once for all containers opened together; the next
// containers opened ask again.
TEST_F(WorkflowListTest, TheKeysAreReadOnceForContainersOpenedTogether) {
    storeKeyPair();
    const QString privateKey = QString::fromLatin1(KeyManagementRepository::privateKeyStorageKey);
    const QStringList paths = {publicKeyContainer("Erster.nocta"), publicKeyContainer("Zweiter.nocta"),
                               publicKeyContainer("Dritter.nocta")};
    // Reads are counted as a difference, since storing the pair may itself have read the key.
    const int before = m_secrets->readsOf(privateKey);
    runTask(m_cubit->openFiles(paths));
    for (const QString& path : paths) {
        EXPECT_EQ(entryOf(path)->state(), WorkflowState(publicKeyState(path)));
    }
    EXPECT_EQ(m_secrets->readsOf(privateKey) - before, 1);

    runTask(m_cubit->openFiles({publicKeyContainer("Vierter.nocta"), publicKeyContainer("Fünfter.nocta")}));
    // The second group of two adds one read to the first group's one, giving 2. A count still at 1
    // would mean that keys were kept from one group to the next, and a later change of the pair
    // could go unseen.
    EXPECT_EQ(m_secrets->readsOf(privateKey) - before, 2);
}

TEST_F(WorkflowListTest, SeveralContainersOpenInTheirOrderEachWithItsState) {
    storeKeyPair();
    Bytes damaged = writePublicKeyContainer(test::toBytes(spreadsheet), keyPair().publicKey);
    // Flipping one bit in the middle keeps the size and the beginning of the file intact, so the
    // damage has to be found by the container's own check.
    damaged[damaged.size() / 2] ^= 0x01;
    const QString bericht = publicKeyContainer("Bericht.nocta");
    const QString passwort = passwordContainer("Passwort.nocta");
    // An empty payload decrypts to data that is present but has no bytes. It counts as decrypted,
    // unlike a container whose data is missing.
    const QString leer = publicKeyContainer("Leer.nocta", {});
    const struct {
        QString path;
        WorkflowState state;
        QString status;
    } rows[] = {
        {bericht, publicKeyState(bericht), "Entschlüsselt"},
        {passwort, passwordState(passwort), "Geburtsdatum erforderlich"},
        {put("Kaputt.nocta", damaged),
         Workflow{}.copyWith({.error = true,
                              .message = ContainerCubit::openFailedMessageFor(ContainerCubit::damagedCause),
                              .loading = false}),
         "Fehler beim Entschlüsseln. Die Datei ist beschädigt oder keine .nocta-Datei."},
        {leer, publicKeyState(leer, {}), "Entschlüsselt"},
    };
    QStringList paths;
    for (const auto& row : rows) {
        paths << row.path;
    }
    // The opening is started but not yet run to its end, so the checks that follow see the list as
    // it stands at once. Notiz.txt is never written to disk; its name alone keeps it out.
    auto opening = m_cubit->openFiles(paths + QStringList{QDir(filesFolder()).filePath("Notiz.txt")});
    EXPECT_EQ(listedPaths(), paths) << "listed at once, the others left out";
    for (const auto& row : rows) {
        EXPECT_EQ(statusTextOf(entryOf(row.path)->state()), "Wird geöffnet …");
    }
    runTask(std::move(opening));
    EXPECT_TRUE(allSettled()) << "finished only once every one is open or has failed";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(entryOf(row.path)->state(), row.state);
        EXPECT_EQ(statusTextOf(entryOf(row.path)->state()), row.status);
    }
    // When several are opened together the first of them is selected, not the one that finishes
    // last.
    EXPECT_EQ(selectedPath(), paths.front());
    EXPECT_EQ(m_cubit->shown(), rows[0].state);

    // Choosing the password container shows it; its birth date decrypts it and nothing else.
    const auto passwordId = entryOf(rows[1].path);
    m_cubit->select(passwordId);
    EXPECT_EQ(m_cubit->shown(), rows[1].state);
    // The length is passed along because a string_view does not promise a terminating zero.
    test::onSelected(m_cubit, &ContainerCubit::setPassword, QString::fromUtf8(test::birthDate.data(), 10));
    runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));
    EXPECT_EQ(decryptedDataOf(m_cubit->shown()), spreadsheet);
    EXPECT_EQ(statusTextOf(entryOf(rows[1].path)->state()), "Entschlüsselt");
    EXPECT_EQ(entryOf(rows[0].path)->state(), rows[0].state);

    // The same file again opens anew in its place, not as one more entry.
    runTask(m_cubit->setFilePath(rows[1].path));
    EXPECT_EQ(listedPaths(), paths);
    // passwordId still holds the old container, so its address cannot be used again and the
    // comparison truly shows a new object.
    EXPECT_NE(entryOf(rows[1].path), passwordId);
    EXPECT_EQ(m_cubit->shown(), rows[1].state) << "the birth date typed before is gone";
}

TEST_F(WorkflowListTest, TheDialogAndADropTakeSeveralContainersAndNameTheRest) {
    storeKeyPair();
    const QString a = publicKeyContainer("A.nocta");
    const QString b = passwordContainer("B.nocta");
    const QString sheet = QDir(filesFolder()).filePath("Bericht.xlsx");
    const QString only = WorkflowCubit::onlyContainersMessage;
    // A notice belongs to the list, the message to the page. Containers that come with something
    // else are opened and the rest is named in a notice; a single dropped file that is no
    // container gives the page's own refusal instead. For {sheet, a, ""} that means one entry,
    // A.nocta, and the notice.
    const struct {
        const char* name;
        QStringList chosen;
        bool dropped;
        QStringList listed;
        QString notice;
        QString message; // of the page
    } cases[] = {
        {"the dialog: two containers", {a, b}, false, {a, b}, "", ""},
        {"the dialog: a container and a typed name", {a, sheet}, false, {a}, only, ""},
        {"a drop: two containers", {a, b}, true, {a, b}, "", ""},
        {"a drop: a container, a spreadsheet and text", {sheet, a, ""}, true, {a}, only, ""},
        {"a drop: two others", {sheet, ""}, true, {}, only, ""},
        {"a drop: one other, as before", {sheet}, true, {}, "", WorkflowCubit::dropRefusedMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
        if (c.dropped) {
            runTask(m_cubit->openDropped(c.chosen));
        } else {
            m_dialogs->answerNextWith(c.chosen);
            runTask(m_cubit->openFilePicker());
        }
        // With nothing listed allSettled() is true at once, so the state of the page is waited for
        // as well.
        ASSERT_TRUE(waitUntil([&] { return allSettled() && !fieldsOf(m_cubit->shown()).loading; }));
        EXPECT_EQ(listedPaths(), c.listed);
        EXPECT_EQ(m_cubit->state().notice, c.notice);
        EXPECT_EQ(fieldsOf(m_cubit->shown()).message, c.message);
        if (!c.listed.isEmpty()) {
            EXPECT_EQ(selectedPath(), c.listed.front());
        }
    }
}

// The physician saves one container while others arrive, or closes it meanwhile.
TEST_F(WorkflowListTest, ASaveAndItsQuestionBelongToTheirContainer) {
    storeKeyPair();
    const QString saved = publicKeyContainer("Bericht.nocta");
    const QString arriving = passwordContainer("Neu.nocta");
    // The name is typed without an ending. The app completes it to Befund.xlsx, which exists
    // already, and so has to put the replace question itself.
    const QString typed = QDir(filesFolder()).filePath("Befund");
    const QString target = typed + ".xlsx";
    // With held the file dialog stays open until release() answers it. With completedName it
    // answers at once and the save stops at the replace question.
    enum class Dialog { held, completedName };
    const struct {
        const char* name;
        Dialog dialog;
        std::function<void(const std::shared_ptr<ContainerCubit>& saved)> meanwhile;
        std::function<void()> answer;
        QByteArray written;
    } cases[] = {
        {"another container arrives while the dialog is open", Dialog::held,
         [&](const std::shared_ptr<ContainerCubit>&) { runTask(m_cubit->setFilePath(arriving)); },
         [&] { m_dialogs->release(target); }, spreadsheet},
        {"another container arrives while the replace question stands", Dialog::completedName,
         [&](const std::shared_ptr<ContainerCubit>&) { runTask(m_cubit->setFilePath(arriving)); },
         [&] { runTask(test::onAsking(m_cubit, &ContainerCubit::confirmReplace)); }, spreadsheet},
        {"it is closed while the dialog is open", Dialog::held,
         [&](const std::shared_ptr<ContainerCubit>& saved) { m_cubit->closeContainer(saved); },
         [&] { m_dialogs->release(target); }, otherPatient},
        {"it is closed while the replace question stands", Dialog::completedName,
         [&](const std::shared_ptr<ContainerCubit>& saved) { m_cubit->closeContainer(saved); },
         [&] { runTask(test::onAsking(m_cubit, &ContainerCubit::confirmReplace)); }, otherPatient},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
        // Put back for each case, because the cases that save replace the file and the next one
        // needs the other patient's content there again.
        put("Befund.xlsx", test::toBytes(otherPatient));
        runTask(m_cubit->setFilePath(saved));
        // Kept because the selection moves on when another container arrives, while the save still
        // belongs to this one.
        const auto savedId = m_cubit->state().selected;
        if (c.dialog == Dialog::held) {
            m_dialogs->holdNext();
        } else {
            m_dialogs->answerNext(typed);
        }
        // The save runs until it waits for the dialog or the question. What happens meanwhile and
        // the answer then follow in that order, and only after them is the task run to its end.
        auto saving = test::onSelected(m_cubit, &ContainerCubit::saveFile);
        c.meanwhile(savedId);
        c.answer();
        runTask(std::move(saving));
        // In the cases where the container is closed the file already has the expected content, so
        // the wait below would succeed immediately. The short pause gives an unwanted late write
        // time to show.
        QTest::qWait(20);
        ASSERT_TRUE(waitUntil([&] { return contentOf(target) == c.written; }));

        const bool stillListed = listed(savedId);
        if (stillListed) {
            const WorkflowFields& fields = fieldsOf(savedId->state());
            EXPECT_EQ(fields.message, ContainerCubit::savedMessage);
            EXPECT_EQ(fields.savedPath, target);
            EXPECT_TRUE(fields.replaceTarget.isEmpty());
            EXPECT_EQ(m_cubit->shown(), WorkflowState(passwordState(arriving)))
                << "the container shown since has no part in the save";
        } else {
            EXPECT_EQ(listedPaths(), QStringList());
        }
    }
}

TEST_F(WorkflowListTest, ClosingDropsTheContainerAndShowsItsNeighbour) {
    storeKeyPair();
    const QString a = publicKeyContainer("A.nocta");
    const QString b = publicKeyContainer("B.nocta");
    const QString c = passwordContainer("C.nocta");
    runTask(m_cubit->openFiles({a, b, c}));
    // Closing B in A, B, C shows C, the one after it. Closing C, now the last, falls back to A
    // before it. Closing A leaves nothing selected.
    const struct {
        QString closed;
        QString shownAfter;
        QStringList listedAfter;
    } steps[] = {
        {b, c, {a, c}},
        {c, a, {a}},
        {a, "", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.closed.toStdString());
        // Selected first, because only closing the container shown makes the list choose another.
        m_cubit->select(entryOf(step.closed));
        m_cubit->closeContainer(entryOf(step.closed));
        EXPECT_EQ(listedPaths(), step.listedAfter);
        EXPECT_EQ(selectedPath(), step.shownAfter);
        EXPECT_EQ(fieldsOf(m_cubit->shown()).filePath, step.shownAfter);
    }
    EXPECT_EQ(m_cubit->shown(), WorkflowState(Workflow{}));
}

// "Alle speichern" into the default export folder: Bericht and Passwort (decrypted) are written, the
// undecrypted and the empty one are left out, and Zweiter.xlsx is there already.
TEST_F(WorkflowListTest, SaveAllWritesEveryDecryptedContainerAndAsksBeforeReplacing) {
    storeKeyPair();
    QTemporaryDir exports;
    const auto exported = [&](const QString& name) { return QDir(exports.path()).filePath(name); };
    const QString bericht = publicKeyContainer("Bericht.nocta");
    const QString zweiter = publicKeyContainer("Zweiter.nocta");
    const QString passwort = passwordContainer("Passwort.nocta");
    const QString offen = passwordContainer("Offen.nocta");
    const QString leer = publicKeyContainer("Leer.nocta", {});
    using Answer = WorkflowCubit::SaveAllAnswer;
    // Bericht is written before the question comes and Passwort only after it. Replacing or
    // skipping lets the run go on to Passwort; cancelling ends it there but leaves Bericht
    // written. Closing the container asked about works like skipping.
    const struct {
        const char* name;
        std::function<void()> answer;
        QByteArray zweiterAfter;
        bool passwortWritten;
    } cases[] = {
        {"Ersetzen", [&] { runTask(m_cubit->answerSaveAll(Answer::replace)); }, spreadsheet, true},
        {"Überspringen", [&] { runTask(m_cubit->answerSaveAll(Answer::skip)); }, otherPatient, true},
        {"Abbrechen", [&] { runTask(m_cubit->answerSaveAll(Answer::cancel)); }, otherPatient, false},
        {"closing the container asked about",
         [&] {
             m_cubit->closeContainer(entryOf(zweiter));
             // Closing returns no task, so the remainder of the run is followed through savingAll.
             ASSERT_TRUE(waitUntil([&] { return !m_cubit->state().savingAll; }));
         },
         otherPatient, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onlyFilesIn(exports.path(), {"Zweiter.xlsx"}, otherPatient);
        runTask(m_settings->save(Settings{exports.path()}));
        m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls);
        // The order matters: Bericht stands before the container that raises the question and
        // Passwort behind it, which makes visible where the run has stopped.
        runTask(m_cubit->openFiles({bericht, zweiter, passwort, offen, leer}));
        m_cubit->select(entryOf(passwort));
        test::onSelected(m_cubit, &ContainerCubit::setPassword,
                         QString::fromUtf8(test::birthDate.data(), 10));
        runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));

        runTask(m_cubit->saveAll());
        EXPECT_EQ(contentOf(exported("Bericht.xlsx")), spreadsheet);
        // The question names both the container and its target, and the run stays open, with
        // savingAll set, until it is answered.
        EXPECT_EQ(m_cubit->state().saveAllQuestion,
                  (SaveAllQuestion{entryOf(zweiter), exported("Zweiter.xlsx")}));
        EXPECT_TRUE(m_cubit->state().savingAll);
        EXPECT_EQ(contentOf(exported("Zweiter.xlsx")), otherPatient) << "written before the answer";
        EXPECT_FALSE(QFileInfo::exists(exported("Passwort.xlsx"))) << "written before the answer";

        c.answer();
        EXPECT_EQ(m_cubit->state().saveAllQuestion, SaveAllQuestion{});
        EXPECT_FALSE(m_cubit->state().savingAll);
        EXPECT_EQ(contentOf(exported("Zweiter.xlsx")), c.zweiterAfter);
        EXPECT_EQ(QFileInfo::exists(exported("Passwort.xlsx")), c.passwortWritten);
        // Three files are Bericht, Zweiter and Passwort; two are left when the run was cancelled.
        // Zweiter.xlsx counts in each case, since it was there from the start.
        EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files).size(), c.passwortWritten ? 3 : 2)
            << "nothing for Offen and Leer";
        EXPECT_EQ(statusTextOf(entryOf(bericht)->state()), "Gespeichert");
        EXPECT_EQ(fieldsOf(entryOf(bericht)->state()).message, ContainerCubit::savedMessage);
        EXPECT_EQ(fieldsOf(entryOf(bericht)->state()).savedPath, exported("Bericht.xlsx"));
        EXPECT_EQ(statusTextOf(entryOf(offen)->state()), "Geburtsdatum erforderlich");
    }

    // Saved already under those names: nothing to ask, nothing written again.
    const QDateTime before = QFileInfo(exported("Bericht.xlsx")).lastModified();
    // This goes on with the cubit of the last case, where Zweiter is closed and Bericht and
    // Passwort are saved. The unchanged time of Bericht.xlsx shows that it was not written a
    // second time with the same bytes.
    runTask(m_cubit->saveAll());
    EXPECT_EQ(m_cubit->state().saveAllQuestion, SaveAllQuestion{});
    EXPECT_EQ(QFileInfo(exported("Bericht.xlsx")).lastModified(), before);
}

// Why a container does not open, told before anything is written: the same line in the status line
// and in its entry of the list.
TEST_F(WorkflowListTest, AContainerThatDoesNotOpenSaysWhyInItsLineAndItsEntry) {
    storeKeyPair();
    const QString damaged = ContainerCubit::openFailedMessageFor(ContainerCubit::damagedCause);
    Bytes badHull = writePublicKeyContainer(test::toBytes(spreadsheet), keyPair().publicKey);
    // One flipped bit inside the finished container breaks the outer layer, before the RSA blocks
    // are ever looked at.
    badHull[badHull.size() / 2] ^= 0x01;
    // Here the damage is done before the container is wrapped, so the outer layer is intact. The
    // spreadsheet has 20 × 40 = 800 bytes and a 1024-bit key makes blocks of 128, so the last byte
    // belongs to a later block, and the first ones still decrypt.
    Bytes badBlock = encryptRsaOaepBlocks(test::toBytes(spreadsheet), keyPair().publicKey);
    badBlock.back() ^= 0x01;
    // A file made for another key has its own message, since it is not damaged. Weg.nocta is never
    // written, which makes reading it fail.
    const struct {
        const char* name;
        QString path;
        QString birthDate; // typed and tried; "" for none
        QString line;
    } rows[] = {
        {"the hull does not authenticate", put("Kaputt.nocta", badHull), {}, damaged},
        {"no container at all", put("Notiz.nocta", Bytes{'h', 'a', 'l', 'l', 'o'}), {}, damaged},
        {"a later block damaged", put("Block.nocta", writeContainer(badBlock, "asymmetric")), {}, damaged},
        {"made for another key",
         put("Fremd.nocta", writePublicKeyContainer(test::toBytes(spreadsheet), otherKeyPair().publicKey)),
         {},
         ContainerCubit::openFailedMessageFor(ContainerCubit::foreignKeyCause)},
        {"a birth date that does not fit", passwordContainer("Geburtstag.nocta"), "02.02.1990",
         ContainerCubit::wrongPasswordMessage},
        {"a file that cannot be read",
         QDir(filesFolder()).filePath("Weg.nocta"),
         {},
         ContainerCubit::openFailedMessage},
    };
    QStringList paths;
    for (const auto& row : rows) {
        paths << row.path;
    }
    runTask(m_cubit->openFiles(paths));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_cubit->select(entryOf(row.path));
        // Only the password container needs a second step; the others have already failed while
        // opening.
        if (!row.birthDate.isEmpty()) {
            test::onSelected(m_cubit, &ContainerCubit::setPassword, row.birthDate);
            runTask(test::onSelected(m_cubit, &ContainerCubit::decrypt));
        }
        EXPECT_TRUE(fieldsOf(m_cubit->shown()).error);
        EXPECT_EQ(fieldsOf(m_cubit->shown()).message, row.line);
        // The page and the list entry must give the same words, so both are compared with the one
        // expected line.
        EXPECT_EQ(statusTextOf(entryOf(row.path)->state()), row.line);
    }
}

// Patients' apps export under one name: containers named alike (from several folders, or differing
// only in case where the file system folds it) get one file each, and each row says where it went.
TEST_F(WorkflowListTest, SaveAllNeverWritesTwoContainersToOneFile) {
    storeKeyPair();
    QTemporaryDir second;
    QTemporaryDir third;
    QTemporaryDir exports;
    const auto exported = [&](const QString& name) { return QDir(exports.path()).filePath(name); };
    // publicKeyContainer() writes only into the fixture's folder, so the file is made under a
    // passing name and moved. An older file at the target is removed first, because QFile::rename
    // does not overwrite.
    const auto containerIn = [&](const QTemporaryDir& folder, const QString& name,
                                 const QByteArray& payload) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::rename(publicKeyContainer("Zwischen.nocta", payload), path));
        return path;
    };
    const QByteArray patientA("Tagebuch von Patient A");
    const QByteArray patientB("Tagebuch von Patient B");
    const QByteArray patientC("Tagebuch von Patient C");
    // The first container keeps its plain name. For the second, Tagebuch.xlsx is taken and "(2)"
    // belongs to someone else, so it gets "(3)"; the third finds that taken too and gets "(4)".
    // The folded case counts the same way for names that differ only in upper and lower case, ü
    // included.
    const struct {
        const char* name;
        FileNameCase names;
        QString a, b, c; // the containers' names
        QString savedA, savedB, savedC;
    } cases[] = {
        {"one name from three folders", FileNameCase::sensitive, "Tagebuch.nocta", "Tagebuch.nocta",
         "Tagebuch.nocta", "Tagebuch.xlsx", "Tagebuch (3).xlsx", "Tagebuch (4).xlsx"},
        {"case folded", FileNameCase::folded, "müller.nocta", "Müller.nocta", "MÜLLER.nocta", "müller.xlsx",
         "Müller (3).xlsx", "MÜLLER (4).xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another patient's "(2)" is there already: the next free number is taken.
        const QString othersFile = QString(c.savedB).replace("(3)", "(2)");
        onlyFilesIn(exports.path(), {othersFile}, otherPatient);
        runTask(m_settings->save(Settings{exports.path()}));
        // The handling of case is passed in rather than taken from the system, so both ways are
        // tested wherever the tests run.
        m_cubit = std::make_shared<WorkflowCubit>(m_settings, m_keys, m_dialogs, m_urls, c.names);
        const QString a = containerIn(m_files, c.a, patientA);
        const QString b = containerIn(second, c.b, patientB);
        runTask(m_cubit->openFiles({a, b}));

        runTask(m_cubit->saveAll());
        EXPECT_EQ(m_cubit->state().saveAllQuestion, SaveAllQuestion{})
            << "nothing was there under these names";
        EXPECT_EQ(contentOf(exported(c.savedA)), patientA);
        EXPECT_EQ(contentOf(exported(c.savedB)), patientB);
        EXPECT_EQ(contentOf(exported(othersFile)), otherPatient);
        EXPECT_EQ(statusTextOf(entryOf(a)->state()), "Gespeichert");
        // The entry names the file only when it differs from the one the container's own name
        // would give, so that the physician can find it.
        EXPECT_EQ(statusTextOf(entryOf(b)->state()), QStringLiteral("Gespeichert als „%1“").arg(c.savedB));

        // Once more with a third one: the two saved are left out and keep their files.
        const QString cPath = containerIn(third, c.c, patientC);
        runTask(m_cubit->openFiles({cPath}));
        runTask(m_cubit->saveAll());
        EXPECT_EQ(m_cubit->state().saveAllQuestion, SaveAllQuestion{});
        EXPECT_EQ(contentOf(exported(c.savedA)), patientA);
        EXPECT_EQ(contentOf(exported(c.savedB)), patientB);
        EXPECT_EQ(contentOf(exported(c.savedC)), patientC);
        // Four files: the other patient's and one for each of the three containers. A fifth would
        // mean that a saved one had been written again under a new number.
        EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files).size(), 4);
    }
}

TEST_F(WorkflowListTest, SaveAllWithoutADefaultFolderWritesBesideEachContainer) {
    storeKeyPair();
    QTemporaryDir elsewhere;
    const QString here = publicKeyContainer("Hier.nocta");
    const QString there = QDir(elsewhere.path()).filePath("Dort.nocta");
    // A copy of Dort.nocta also remains in the fixture's folder, but only the one elsewhere is
    // opened, so its spreadsheet has to appear there.
    ASSERT_TRUE(QFile::copy(publicKeyContainer("Dort.nocta"), there));
    runTask(m_cubit->openFiles({here, there}));
    runTask(m_cubit->saveAll());
    EXPECT_EQ(contentOf(QDir(filesFolder()).filePath("Hier.xlsx")), spreadsheet);
    EXPECT_EQ(contentOf(QDir(elsewhere.path()).filePath("Dort.xlsx")), spreadsheet);
    // Writing beside the containers must not store a folder as the default, or the next run would
    // put everything into it.
    EXPECT_FALSE(runTask(m_settings->get()).defaultExportFilePath.has_value()) << "the default stays unset";
}

} // namespace
} // namespace dormelo
