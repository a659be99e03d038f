// The practice software's patient in the workflow: requests taken from a start argument or the
// exchange folder, the birth date tried without typing, the question before another patient
// replaces one whose diary was not handed back, and the hand-back itself.
#include "gdt/request.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "repositories/gdt_exchange.h"
#include "support/gdt_files.h"
#include "support/wait.h"
#include "workflow_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;
using test::spreadsheet;

using test::shortFolder;
const QByteArray& request = test::gdtRequest;

// The copy is needed because replace() edits in place. Both replacements must keep their length,
// since each line begins with its own byte count: 013 is 3 + 4 + 4 + 2 for count, field, number
// and line end. So the number has four digits and the date eight, as in "4712" and "01011990".
QByteArray requestFor(const QByteArray& number, const QByteArray& born) {
    return QByteArray(request)
        .replace("01330004711", "0133000" + number)
        .replace("17310314031961", "173103" + born);
}

// The fixture is a base class, so it is built before the members below, and its LocalStorage is in
// place when m_gdt takes LocalStorage::instance().
class WorkflowGdtTest : public ::testing::Test, public test::WorkflowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_exchange.isValid());
        // The result and the spreadsheet go to the same folder. The two abbreviations make up the
        // file names: SLTB then PRAX for the waiting request, PRAX then SLTB for the result handed
        // back.
        m_connection = {.exchangeFolder = m_exchange.path(),
                        .toolId = "SCHLAFTB",
                        .pvsId = "PRAX_EDV",
                        .toolAbbreviation = "SLTB",
                        .pvsAbbreviation = "PRAX",
                        .spreadsheetFolder = m_exchange.path()};
        runTask(m_gdt->save(m_connection));
    }

    QString writeRequest(const QString& name, const QByteArray& bytes = request) const {
        const QString path = QDir(m_exchange.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("request not written");
        }
        // The QFile is closed as it goes out of scope here, so the bytes are on disk before a test
        // hands the path on.
        return path;
    }
    // An empty string stands for no patient, so tests can compare the line without looking at the
    // optional first.
    [[nodiscard]] QString patient() const {
        const auto& shown = m_cubit->state().patient;
        return shown ? WorkflowCubit::patientLine(*shown) : QString();
    }
    std::shared_ptr<ContainerCubit> selected() const { return m_cubit->state().selected; }
    // Opens a password container for the patient shown and waits until its birth date was tried.
    std::shared_ptr<ContainerCubit> openForPatient(const QString& name, std::string_view password) {
        // openFiles selects the first of the files it is given, so with a single one selected() is
        // the container just opened, even when others were listed before.
        runTask(m_cubit->openFiles({passwordContainer(name, password)}));
        return selected();
    }

    // The path of the saved spreadsheet goes into the result record, where the room is limited,
    // hence a folder with a short path.
    QTemporaryDir m_exchange{shortFolder()};
    GdtSettings m_connection;
    std::shared_ptr<GdtSettingsRepository> m_gdt =
        std::make_shared<GdtSettingsRepository>(LocalStorage::instance());
    // Declared after m_gdt because members are initialised in this order and the cubit takes the
    // repository. The connection is saved only later, in SetUp, so the cubit has to work with
    // settings stored after it was made.
    std::shared_ptr<WorkflowCubit> m_cubit = std::make_shared<WorkflowCubit>(
        m_settings, m_keys, m_dialogs, m_urls, fileNameCaseOfThisSystem(), m_gdt);
};

TEST_F(WorkflowGdtTest, ARequestAmongTheStartPathsShowsThePatientAndIsDeleted) {
    const QString path = writeRequest("anforderung.001");
    runTask(m_cubit->openAtStart({path}));
    EXPECT_EQ(patient(), "Patient: Müller, Anna, geb. 14.03.1961 (Nr. 4711)");
    EXPECT_FALSE(QFile::exists(path)) << "taken once parsed";
    EXPECT_TRUE(m_cubit->state().notice.isEmpty());
}

TEST_F(WorkflowGdtTest, WithoutARequestArgumentTheWaitingRequestIsTaken) {
    // The name is the tool's abbreviation followed by the practice software's, SLTB and PRAX, here
    // in lower case. With no start path given, the file can only be found through the exchange
    // folder.
    const QString waiting = writeRequest("sltbprax.gdt");
    runTask(m_cubit->openAtStart({}));
    EXPECT_EQ(patient(), "Patient: Müller, Anna, geb. 14.03.1961 (Nr. 4711)");
    EXPECT_FALSE(QFile::exists(waiting));
}

TEST_F(WorkflowGdtTest, AFileThatIsNoRequestIsToldAndLeftAsItIs) {
    // Turns the request into the other kind of record, the one the app itself writes when handing
    // back. It still parses as a record but asks for nothing, so it must not be taken.
    const QByteArray result = QByteArray(request).replace("80006302", "80006310");
    const QString path = writeRequest("Befund.GDT", result);
    runTask(m_cubit->setFilePath(path));
    EXPECT_TRUE(patient().isEmpty());
    EXPECT_TRUE(m_cubit->state().notice.contains(QStringLiteral("Befund.GDT")))
        << m_cubit->state().notice.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), result);
}

TEST_F(WorkflowGdtTest, ThePatientsBirthDateOpensAPasswordContainerWithoutTyping) {
    runTask(m_cubit->takeRequest(writeRequest("a.gdt")));
    const auto fitting = openForPatient("Passt.nocta", "14.03.1961");
    EXPECT_EQ(decryptedDataOf(fitting->state()), spreadsheet);
    EXPECT_FALSE(fieldsOf(fitting->state()).error);
    // The container carries the patient it was opened for, which is what ties a later hand-back to
    // the right person.
    EXPECT_EQ(fitting->patient(), m_cubit->state().patient);
    EXPECT_TRUE(fitting->canHandOver());

    // Another patient's container: the field is offered empty, as for typing.
    const auto other = openForPatient("Anders.nocta", "01.01.1990");
    const auto* chosen = std::get_if<WorkflowNoctaV3>(&other->state());
    ASSERT_NE(chosen, nullptr);
    EXPECT_FALSE(chosen->decryptedData);
    EXPECT_TRUE(chosen->password.isEmpty());
    EXPECT_FALSE(chosen->loading);
    EXPECT_EQ(chosen->message, ContainerCubit::wrongPasswordMessage);

    // Without a patient nothing is tried.
    m_cubit->dropPatient();
    const auto none = openForPatient("Niemand.nocta", "14.03.1961");
    // Equality with a state that has only its path set shows that no attempt was made: a failed
    // one would have left the wrong-password message, as for the container before.
    EXPECT_EQ(none->state(), WorkflowState(test::passwordState(none->path())));
    EXPECT_FALSE(none->canHandOver());
}

TEST_F(WorkflowGdtTest, ANewPatientReplacesOneWhoseDiaryWasNotHandedBackOnlyAfterTheQuestion) {
    runTask(m_cubit->takeRequest(writeRequest("a.gdt")));
    const QString first = patient();
    // Nothing decrypted for the first patient yet: replaced without a question.
    runTask(m_cubit->takeRequest(writeRequest("b.gdt", requestFor("4712", "01011990"))));
    EXPECT_TRUE(patient().contains(QStringLiteral("Nr. 4712")));
    EXPECT_FALSE(m_cubit->state().nextPatient);

    // The second patient was given the birth date 01011990, which is test::birthDate without its
    // dots, so this container opens by itself and leaves a diary that has not been handed back.
    openForPatient("Passwort.nocta", test::birthDate);
    ASSERT_TRUE(selected()->savableData());
    const QString second = patient();
    runTask(m_cubit->takeRequest(writeRequest("c.gdt")));
    ASSERT_TRUE(m_cubit->state().nextPatient);
    EXPECT_EQ(patient(), second) << "shown until answered";
    // Answering no drops the waiting patient altogether, so the same request has to be written and
    // taken again below before it can be accepted.
    m_cubit->answerPatientQuestion(false);
    EXPECT_EQ(patient(), second);
    EXPECT_FALSE(m_cubit->state().nextPatient);

    runTask(m_cubit->takeRequest(writeRequest("c.gdt")));
    m_cubit->answerPatientQuestion(true);
    // c.gdt holds the unchanged request, as a.gdt did, so accepting it brings back the first
    // patient's line.
    EXPECT_EQ(patient(), first);
    // The container keeps the patient it was opened for.
    EXPECT_TRUE(WorkflowCubit::patientLine(*selected()->patient()).contains(QStringLiteral("Nr. 4712")));
}

TEST_F(WorkflowGdtTest, HandingBackSavesTheSpreadsheetAndTellsThePracticeSoftwareWhere) {
    runTask(m_cubit->openAtStart({writeRequest("a.gdt")}));
    const auto container = openForPatient("Passwort.nocta", "14.03.1961");
    ASSERT_TRUE(container->canHandOver());
    QStringList told;
    // The check runs inside the listener because the state in between is gone once
    // handToPractice() has finished. The first message told must be the one for a hand-over under
    // way.
    const int listener = container->listen([&](const WorkflowState& state) {
        told << fieldsOf(state).message;
        EXPECT_FALSE(container->canHandOver()) << "not twice at once";
    });
    runTask(container->handToPractice());
    // The listener refers to locals of this test while the cubit's list keeps the container beyond
    // them, so it is removed before they go.
    container->unlisten(listener);
    EXPECT_EQ(told.value(0), ContainerCubit::handingOverMessage);

    const WorkflowFields& fields = fieldsOf(container->state());
    EXPECT_FALSE(fields.error) << fields.message.toStdString();
    EXPECT_EQ(fields.message, "An Praxissoftware übergeben.");
    EXPECT_EQ(statusTextOf(container->state()), "An Praxissoftware übergeben");
    EXPECT_FALSE(container->canHandOver()) << "once is enough";
    QFile saved(fields.savedPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << fields.savedPath.toStdString();
    EXPECT_EQ(saved.readAll(), spreadsheet);
    QFile result(QDir(m_exchange.path()).filePath("PRAXSLTB.GDT"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray record = result.readAll();
    EXPECT_TRUE(record.contains("80006310"));
    // The name is expected in Latin-1, where ü is one byte: 3 + 4 + 6 + 2 gives the 015 at the
    // start. In UTF-8 the name would take seven bytes and the count would differ.
    EXPECT_TRUE(record.contains("0153101M\xFCller\r\n"));
    EXPECT_TRUE(record.contains(QDir::toNativeSeparators(fields.savedPath).toLatin1()));
}

TEST_F(WorkflowGdtTest, ARefusedHandBackSaysWhyAndWritesNothing) {
    // A folder whose path leaves no room within the 60 bytes of the record.
    QDir(m_exchange.path()).mkpath("ein_ordner_mit_einem_sehr_langen_namen_fuer_die_ablage");
    // The folder name alone has 54 characters. With the exchange folder in front and a file name
    // behind, the path cannot fit.
    m_connection.spreadsheetFolder =
        QDir(m_exchange.path()).filePath("ein_ordner_mit_einem_sehr_langen_namen_fuer_die_ablage");
    runTask(m_gdt->save(m_connection));
    runTask(m_cubit->takeRequest(writeRequest("a.gdt")));
    const auto container = openForPatient("Passwort.nocta", "14.03.1961");
    runTask(container->handToPractice());
    EXPECT_TRUE(fieldsOf(container->state()).error);
    EXPECT_FALSE(fieldsOf(container->state()).message.isEmpty());
    EXPECT_FALSE(fieldsOf(container->state()).handedOver);
    EXPECT_TRUE(container->canHandOver()) << "may be tried again once the folder is mended";
    // The refusal has to come before the spreadsheet is saved, or a patient's file would stay
    // behind that the practice software was never told of.
    EXPECT_EQ(QDir(m_connection.spreadsheetFolder).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(QDir(m_exchange.path()).filePath("PRAXSLTB.GDT")));

    // Without the connection set up it is not offered.
    runTask(m_gdt->save(GdtSettings{}));
    // The birth date fits the patient, so only the emptied settings can be what withholds the
    // hand-back.
    EXPECT_FALSE(openForPatient("Zweites.nocta", "14.03.1961")->canHandOver());
}

} // namespace
} // namespace dormelo
