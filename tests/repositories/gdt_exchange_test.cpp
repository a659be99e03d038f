/*
 * Tests the exchange of GDT files with a practice software through a shared folder: a request is
 * found, read and deleted, and a result is delivered once the earlier one is gone. The fixture
 * gives each test a temporary folder in which the test plays the other side, twice from a second
 * thread. A derived fixture adds an export folder and a fixed hand-over, so that file names and
 * record lines can be compared exactly.
 */
#include "core/errors.h"
#include "repositories/gdt_exchange.h"
#include "support/gdt_files.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace dormelo {
namespace {

using namespace std::chrono_literals;

using test::shortFolder;
const QByteArray& request = test::gdtRequest;

// Short waits: the tests play the practice software on another thread.
constexpr GdtRetry quick{.attempts = 6, .delay = 100ms};

class GdtExchangeTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // The assertions leave this helper, not the test that called it. Opening for writing empties
    // an existing file, so a second write replaces the first.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A missing file reads as empty, so a comparison with expected content fails for a deleted
    // file too.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hidden files are listed so that a leftover temporary file would show up; folders are not.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    GdtSettings settings() const {
        return {.exchangeFolder = m_dir.path(), .toolAbbreviation = "SLTB", .pvsAbbreviation = "PRAX"};
    }

    // The folder has to be short because the full path of the spreadsheet goes into a field of at
    // most 60 characters. "Export/Tagebuch_4711_20250602_101530_2.xlsx" takes 43 of them, which
    // leaves 17 for this folder and its separator.
    QTemporaryDir m_dir{shortFolder()};
};

TEST_F(GdtExchangeTest, TheWaitingRequestIsFoundInAnyCaseReadAndThenRemoved) {
    write("sltbprax.gdt", request);
    const std::optional<QString> waiting = waitingRequest(settings());
    ASSERT_TRUE(waiting);
    EXPECT_EQ(*waiting, path("sltbprax.gdt"));

    const TakenRequest taken = takeRequest(*waiting, quick);
    EXPECT_EQ(taken.request.surname(), "Müller");
    EXPECT_EQ(taken.request.birthDate(), "14031961");
    EXPECT_TRUE(taken.warning.isEmpty());
    EXPECT_TRUE(files().isEmpty()) << "the practice software learns by the deletion";
    EXPECT_FALSE(waitingRequest(settings()));
    EXPECT_FALSE(waitingRequest({})) << "no folder set, nothing looked for";
}

TEST_F(GdtExchangeTest, AFileThatIsNoRequestStaysAsItIs) {
    // The second case turns the record type 6302 into 6310, the type the tool itself writes for
    // results. The length stays the same, so the record is refused for its type and not for
    // damage.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"text", "Hallo\r\n", "ist keine GDT-Datei und bleibt unverändert."},
        {"result record", QByteArray(request).replace("80006302", "80006310"),
         "ist keine Patientenanforderung der Praxissoftware und bleibt unverändert."},
    };
    for (const auto& c : cases) {
        write("SLTBPRAX.GDT", c.bytes);
        try {
            static_cast<void>(takeRequest(path("SLTBPRAX.GDT"), quick));
            ADD_FAILURE() << c.name << " taken";
        } catch (const GdtExchangeException& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path("SLTBPRAX.GDT")))) << c.name;
            EXPECT_TRUE(e.message().endsWith(c.message)) << c.name << ": " << e.message().toStdString();
        }
        EXPECT_EQ(read("SLTBPRAX.GDT"), c.bytes) << c.name;
    }
}

TEST_F(GdtExchangeTest, ARequestStillBeingWrittenIsWaitedForNotCutOff) {
    // The cut falls at the start of a line: 013 is the length of "0133102Anna" with its line end,
    // 3 + 4 + 4 + 2. The first half therefore ends with a whole line, and the missing rest has to
    // be noticed in another way.
    const qsizetype half = request.indexOf("0133102Anna");
    write("SLTBPRAX.GDT", request.left(half));
    // Well within the retry delay, so that a loaded machine still finishes the file in time.
    std::jthread writer([&] {
        std::this_thread::sleep_for(20ms);
        QFile file(path("SLTBPRAX.GDT"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(request.mid(half));
    });
    const TakenRequest taken = takeRequest(path("SLTBPRAX.GDT"), quick);
    writer.join();
    EXPECT_EQ(taken.request.firstName(), "Anna");
    EXPECT_EQ(taken.request.birthDate(), "14031961");
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(GdtExchangeTest, AResultIsPutInPlaceWhole) {
    deliverResult(path("PRAXSLTB.GDT"), std::string(request.constData(), request.size()), quick);
    EXPECT_EQ(read("PRAXSLTB.GDT"), request);
    EXPECT_EQ(files(), QStringList{"PRAXSLTB.GDT"}) << "no temporary file left";
}

TEST_F(GdtExchangeTest, AnUnreadResultIsNeverReplaced) {
    write("PRAXSLTB.GDT", "earlier");
    try {
        deliverResult(path("PRAXSLTB.GDT"), "later", quick);
        FAIL() << "replaced";
    } catch (const GdtExchangeException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Praxissoftware hat das vorige Ergebnis „%1“ noch nicht abgeholt. "
                                 "Bitte lesen Sie es dort ein und übergeben Sie danach erneut.")
                      .arg(QDir::toNativeSeparators(path("PRAXSLTB.GDT"))));
    }
    EXPECT_EQ(read("PRAXSLTB.GDT"), "earlier");
    EXPECT_EQ(files(), QStringList{"PRAXSLTB.GDT"});
}

TEST_F(GdtExchangeTest, AResultWaitsUntilThePracticeSoftwareTookTheEarlierOne) {
    write("PRAXSLTB.GDT", "earlier");
    // Joined however the delivery ends, so a refusal fails the test instead of ending the program.
    std::jthread pvs([&] {
        // 150 ms is longer than one delay of 100 ms and far shorter than six, so the delivery
        // finds the file in its way at first and still gets through before it gives up.
        std::this_thread::sleep_for(150ms);
        QFile::remove(path("PRAXSLTB.GDT"));
    });
    EXPECT_NO_THROW(deliverResult(path("PRAXSLTB.GDT"), "later", quick));
    pvs.join();
    EXPECT_EQ(read("PRAXSLTB.GDT"), "later");
}

TEST_F(GdtExchangeTest, SpreadsheetNamesArePlainAndNew) {
    const QDateTime at(QDate(2025, 6, 2), QTime(10, 15, 30));
    EXPECT_EQ(uniqueSpreadsheetPath(m_dir.path(), "4711", at), path("Tagebuch_4711_20250602_101530.xlsx"));
    write("Tagebuch_4711_20250602_101530.xlsx", "x");
    write("Tagebuch_4711_20250602_101530_2.xlsx", "x");
    EXPECT_EQ(uniqueSpreadsheetPath(m_dir.path(), "4711", at), path("Tagebuch_4711_20250602_101530_3.xlsx"));
    // @ and Ü each become an underscore; with the separator that follows, "0JM@DÜ" ends up as
    // "0JM_D__".
    EXPECT_EQ(uniqueSpreadsheetPath(m_dir.path(), "0JM@D\u00DC", at),
              path("Tagebuch_0JM_D__20250602_101530.xlsx"));
}

class GdtHandOverTest : public GdtExchangeTest {
protected:
    GdtHandOverTest() { QDir(m_dir.path()).mkdir("Export"); }

    // Gives the same input and the same second on each call, which makes a repeated hand-over
    // collide with the earlier file name. The member hides the function of the same name, so tests
    // call dormelo::handOver.
    HandOver handOver() const {
        return {.request = gdt::readRequest(std::string_view(request.constData(), request.size())),
                .settings = settings(),
                .exportFolder = path("Export"),
                .spreadsheet = "PK-xlsx",
                .finding = "Schlaftagebuch, Datei siehe Anlage",
                .at = QDateTime(QDate(2025, 6, 2), QTime(10, 15, 30))};
    }
    QStringList exported() const { return QDir(path("Export")).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(GdtHandOverTest, TheSpreadsheetIsSavedFirstAndTheResultPointsToIt) {
    const HandedOver done = dormelo::handOver(handOver(), quick);
    EXPECT_EQ(done.spreadsheetPath, path("Export/Tagebuch_4711_20250602_101530.xlsx"));
    EXPECT_EQ(read("Export/Tagebuch_4711_20250602_101530.xlsx"), "PK-xlsx");
    EXPECT_EQ(done.resultPath, path("PRAXSLTB.GDT"));
    const QByteArray result = read("PRAXSLTB.GDT");
    const QByteArray file = QDir::toNativeSeparators(done.spreadsheetPath).toLatin1();
    // A line starts with its own length, counted with the three digits, the four-digit field
    // number and the line end: 3 + 4 + 4 + 2 = 13 for field 8000 with 6310.
    EXPECT_TRUE(result.startsWith("01380006310\r\n"));
    // The length is 3 + 4 + 6 + 2 = 15 because the ü is the single byte FC; in UTF-8 it would take
    // two and the length would be 16.
    EXPECT_TRUE(result.contains("0153101M\xFCller\r\n")) << "copied from the request";
    EXPECT_TRUE(result.contains("02963024711-20250602-101530\r\n"));
    EXPECT_TRUE(result.endsWith("6305" + file + "\r\n"));

    // While the practice software has not taken that result, the next hand-over saves nothing and
    // names the file in the way.
    try {
        static_cast<void>(dormelo::handOver(handOver(), quick));
        FAIL() << "delivered over an unread result";
    } catch (const GdtExchangeException& e) {
        EXPECT_TRUE(e.message().contains("„" + QDir::toNativeSeparators(path("PRAXSLTB.GDT")) + "“"));
    }
    EXPECT_EQ(read("PRAXSLTB.GDT"), result);
    EXPECT_EQ(exported(), QStringList{"Tagebuch_4711_20250602_101530.xlsx"});

    // Once taken, the next one in the same second gets a name of its own.
    ASSERT_TRUE(QFile::remove(path("PRAXSLTB.GDT")));
    EXPECT_EQ(dormelo::handOver(handOver(), quick).spreadsheetPath,
              path("Export/Tagebuch_4711_20250602_101530_2.xlsx"));
    // The identifier takes the same suffix as the spreadsheet, so the two keep matching when two
    // hand-overs fall into one second.
    EXPECT_TRUE(read("PRAXSLTB.GDT").contains("4711-20250602-101530-2\r\n"));
}

TEST_F(GdtHandOverTest, AFolderSetForTheConnectionTakesTheSpreadsheets) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Ablage"));
    HandOver own = handOver();
    // handOver() still names Export as the folder, so this setting has to win over it.
    own.settings.spreadsheetFolder = path("Ablage");
    EXPECT_EQ(dormelo::handOver(own, quick).spreadsheetPath,
              path("Ablage/Tagebuch_4711_20250602_101530.xlsx"));
    EXPECT_TRUE(exported().isEmpty());
}

TEST_F(GdtHandOverTest, ARecordThatCannotBeWrittenIsRefusedBeforeAnyFile) {
    // Sixty letters use up the whole field, however short the temporary folder is. The folder is
    // really created, so a missing folder cannot be the cause of the refusal.
    const QString deep = "Export/" + QString(60, u'a');
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(deep));
    HandOver tooLong = handOver();
    tooLong.exportFolder = path(deep);
    try {
        static_cast<void>(dormelo::handOver(tooLong, quick));
        FAIL() << "written";
    } catch (const GdtExchangeException& e) {
        EXPECT_TRUE(
            e.message().endsWith("ist länger als die 60 Zeichen, die GDT 2.1 erlaubt. Bitte wählen Sie einen "
                                 "kürzeren Speicherort."));
    }
    EXPECT_TRUE(QDir(path(deep)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("PRAXSLTB.GDT")));

    HandOver off = handOver();
    // Empty settings mean that the connection is off; the hand-over is then refused and leaves no
    // spreadsheet.
    off.settings = {};
    EXPECT_THROW(static_cast<void>(dormelo::handOver(off, quick)), GdtExchangeException);
    EXPECT_TRUE(exported().isEmpty());
}

// Accepted are the ending gdt in either letter case and three digits such as 001 or 999; 000 and
// four digits are not. The last ending counts, so "x.gdt.txt" is refused.
TEST(GdtExchange, StartArgumentsThatNameARequest) {
    const struct {
        const char* path;
        bool request;
    } cases[] = {{"C:\\GDT\\SLTBPRAX.GDT", true},
                 {"/tmp/sltbprax.gdt", true},
                 {"x.001", true},
                 {"x.999", true},
                 {"x.000", false},
                 {"x.1000", false},
                 {"x.nocta", false},
                 {"x.gdt.txt", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isRequestFileName(QString::fromUtf8(c.path)), c.request) << c.path;
    }
}

TEST(GdtSettingsRecord, RoundTripsThroughThePreferencesAndChecksItsValues) {
    QTemporaryDir dir;
    LocalStorage storage(std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>());
    GdtSettingsRepository repository(storage);
    EXPECT_FALSE(test::runTask(repository.get()).active()) << "off until configured";

    const GdtSettings settings{.exchangeFolder = "C:\\GDT",
                               .toolId = "SCHLAFTB",
                               .pvsId = "PRAX_EDV",
                               .toolAbbreviation = "SLTB",
                               .pvsAbbreviation = "PRAX",
                               .resultCharset = gdt::Charset::iso8859_1};
    test::runTask(repository.save(settings));
    // Pins the stored form: key names, their order, the empty folder and the number 3 for
    // iso8859_1. Renumbering the character sets would change the meaning of settings already
    // saved.
    EXPECT_EQ(
        test::runTask(storage.get("gdtSettings")),
        QStringLiteral(
            R"({"exchangeFolder":"C:\\GDT","toolId":"SCHLAFTB","pvsId":"PRAX_EDV",)"
            R"("toolAbbreviation":"SLTB","pvsAbbreviation":"PRAX","spreadsheetFolder":"","resultCharset":3})"));
    EXPECT_EQ(test::runTask(GdtSettingsRepository(storage).get()), settings);
    EXPECT_EQ(settings.requestFileName(), "SLTBPRAX.GDT");
    EXPECT_EQ(settings.resultFileName(), "PRAXSLTB.GDT");
    EXPECT_EQ(settings.problem(), std::nullopt);

    test::runTask(storage.set("gdtSettings", R"({"resultCharset":1})"));
    EXPECT_THROW(test::runTask(repository.get()), TypeError) << "set 1 cannot hold a Windows path";

    // Eight characters pass in SCHLAFTB above, nine do not. With "ab" and "AB" the request would
    // be abAB.GDT and the result ABab.GDT, which are one and the same name when case is ignored,
    // as it is in the search for requests.
    const struct {
        const char* name;
        GdtSettings settings;
    } refused[] = {
        {"id of nine", {.toolId = "SCHLAFTB1"}},
        {"id with space", {.pvsId = "CGM TM"}},
        {"abbreviation with umlaut", {.toolAbbreviation = "SLÄB"}},
        {"folder without abbreviations", {.exchangeFolder = "C:\\GDT"}},
        {"same abbreviations",
         {.exchangeFolder = "C:\\GDT", .toolAbbreviation = "ab", .pvsAbbreviation = "AB"}},
    };
    for (const auto& c : refused) {
        EXPECT_TRUE(c.settings.problem()) << c.name;
    }
}

} // namespace
} // namespace dormelo
