// The handout as the menu makes it, checked with the tools a reader or scanner would use:
// poppler (text, fonts, rendering), qpdf (annotations) and zbar (the QR code).
#include "handout/handout_layout.h"
#include "handout/handout_repository.h"
#include "handout/pdf_tools.h"
#include "handout/qr_image.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <dormelo/build_settings.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace dormelo;
using namespace dormelo::test;

// Reads from the Qt resources built into the program. A key that cannot be opened gives an empty
// array instead of an error, and an empty logo then shows up as a HandoutException from create().
QByteArray readAsset(const QString& key) {
    QFile file(QStringLiteral(":/") + key);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HandoutTextStyle titleStyle() {
    // Both faces are loaded on the first call and kept for the rest of the run; callers get a
    // copy, from which they derive other sizes.
    static const HandoutTextStyle style{loadFont(QStringLiteral("assets/LibreBaskerville-Regular.ttf")),
                                        loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf")), 21.0};
    return style;
}

// Heading and body styles are the title style at 15 and 11 points, so all three share the same two
// faces. The logo is not checked here: a bad one must get as far as create(), which
// HandoutBadInput relies on.
HandoutRepository makeRepository(QByteArray logo) {
    const HandoutTextStyle title = titleStyle();
    return HandoutRepository(title, title.withPointSize(15), title.withPointSize(11), std::move(logo));
}

HandoutRepository makeRepository() {
    return makeRepository(readAsset(QStringLiteral("assets/logo_with_text_transparent.png")));
}

// The handout for one account, made once for all checks.
class Handout : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share the bytes and the file and
    // must only read them, since a change would reach the tests that follow.
    static void SetUpTestSuite() {
        // Held by pointer so that the folder is made when the suite starts and not during static
        // initialisation, and so that TearDownTestSuite can decide when it goes.
        s_dir = new QTemporaryDir;
        s_pdf = makeRepository().create(qrData());
        s_pdfPath = writeFile(s_dir->filePath(QStringLiteral("handout.pdf")), s_pdf);
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the folder with handout.pdf, so s_pdfPath is of
        // no use after this.
        delete s_dir;
        s_dir = nullptr;
    }
    // The one value that goes into the QR code and is expected back from the scan.
    static QString qrData() { return QStringLiteral(R"({"id":"k3j8sd7f6g5h4j2"})"); }

    static QTemporaryDir* s_dir;
    static QByteArray s_pdf;
    static QString s_pdfPath;
};

QTemporaryDir* Handout::s_dir = nullptr;
QByteArray Handout::s_pdf;
QString Handout::s_pdfPath;

TEST_F(Handout, ShowsEveryTextInOrder) {
    QString all;
    for (int page = 1; page <= pageCount(s_pdfPath); ++page) {
        // The space keeps the last word of a page apart from the first word of the next.
        all += pageText(s_pdfPath, page) + QLatin1Char(' ');
    }
    const QStringList expected = {
        QStringLiteral("Nutzeranleitung Dormelo App"),
        QStringLiteral("Bereitgestellt durch Halvren GmbH."),
        QStringLiteral("1. App einrichten"),
        QStringLiteral("Die Installation kann in wenigen Minuten abgeschlossen werden. Dazu sind folgende "
                       "einfache Schritte notwendig:"),
        QStringLiteral(
            "1. Laden Sie die App aus dem App Store herunter oder Suchen Sie im entsprechenden Store "
            "nach „Dormelo“."),
        QStringLiteral("- Google Play Store"),
        QStringLiteral("- Apple App Store"),
        QStringLiteral("2. Starten Sie die App und folgen Sie den Anweisungen auf dem Bildschirm."),
        QStringLiteral("3. Sie werden aufgefordert einen QR-Code abzuscannen. Scannen Sie dazu den auf der "
                       "rechten Seite befindlichen QR-Code."),
        QStringLiteral("4. Überprüfen Sie nun die angezeigten Informationen zu Ihrem Arztes. Bitte lesen und "
                       "bestätigen Sie nun die Datenschutzhinweise."),
        QStringLiteral("5. Führen Sie nun zum Abschluss der Einrichtung den Patientenfragebogen aus. "
                       "Beantworten Sie bitte alle Fragen wahrheitsgemäß."),
        QStringLiteral("Scannen Sie diesen QR-Code mit der Dormelo App."),
        QStringLiteral("2. Hinweise zur Verwendung der Dormelo App"),
        QStringLiteral(
            "Zusätzlich zu den Funktionen auf der Hauptseite stell Dormelo noch weitere Funktionen "
            "zur Verfügung. Diese finden Sie Menü. Wählen Sie dazu den Menü-Knopf "
            "(Hamburger-Menü-Icon). Dort finden Sie Informationen zu Ihrem Arzt sowie folgende "
            "weitere Funktionen:"),
        QStringLiteral("Benachrichtigungszeiten ändern - Hier kann die Erinnerungszeit für das Morgen und "
                       "Abendprotokoll individuell angepasst werden."),
        QStringLiteral(
            "Patientenfragebogen bearbeiten - Der bei der Einrichtung der App ausgefüllte Fragebogen "
            "kann hier noch einmal bearbeitet werden."),
        QStringLiteral(
            "Protokolle an Ihren Arzt übertragen - Es öffnet sich die E-Mail App ihres Smartphones "
            "mit einer vorausgefüllten Nachricht an Ihren Arzt. Außerdem wird Ihr Schlafprotokoll "
            "verschlüsselt als Anhang an diese E-Mail angehängt. Prüfen Sie die Angaben und senden "
            "Sie die E-Mail ab."),
        QStringLiteral(
            "Feedback zur App - Damit können Sie den Entwicklern Feedback zu der App geben, sodass die "
            "Qualität stetig verbessert werden kann."),
        QStringLiteral(
            "App zurücksetzen - Diese Funktion löscht ALLE Daten dieser App und setzt diese auf den "
            "Auslieferungszustand zurück."),
        QStringLiteral("3. Probleme und Lösungen"),
        QStringLiteral("- Benachrichtigungen werden nicht angezeigt oder erst wenn die App geöffnet wird"),
        QStringLiteral(
            "Die Energie-Einstellungen Ihres Endgerätes können dafür sorgen, dass Apps nicht mehr "
            "weiter ausgeführt werden können und somit auch keine Benachrichtigungen senden können."),
        QStringLiteral("Lösung: Bitte prüfen Sie in den Energie-Einstellungen, ob Dormelo von Ihrem Endgerät "
                       "gestoppt werden darf."),
    };
    // Each search starts where the previous text ended, so a text that exists but stands too early
    // counts as missing. This also keeps short entries from being found inside a passage that was
    // already matched.
    qsizetype from = 0;
    for (const QString& text : expected) {
        const qsizetype at = all.indexOf(text, from);
        // Must end the test at once: with at = -1 the next start position would be meaningless and
        // the following messages misleading.
        ASSERT_GE(at, 0) << "missing or out of order: " << text.toStdString()
                         << "\nin: " << all.toStdString();
        from = at + text.size();
    }
}

TEST_F(Handout, QrCodeOnThePrintedPageReadsBackAsQrData) {
    // The picture and the PDF go to the build folder and not to the temporary one, so they can
    // still be looked at after the run.
    const QString screenshots = QStringLiteral(DORMELO_TEST_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(screenshots));
    // Without an extension, because pdftoppm adds .png itself. With -singlefile it adds no page
    // number either, so the scan below can rely on the name handout_page1.png.
    const QString prefix = screenshots + QStringLiteral("/handout_page1");
    const ToolResult render =
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), s_pdfPath, prefix});
    // Stops here when rendering failed; a picture left by an earlier run could otherwise be
    // scanned in its place.
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    writeFile(screenshots + QStringLiteral("/handout.pdf"), s_pdf);

    const ToolResult scan =
        runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), prefix + ".png"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    // zbarimg ends its output with a line break, which trimmed() takes off. --raw has already kept
    // the symbol type out of the output.
    EXPECT_EQ(QString::fromUtf8(scan.out).trimmed(), qrData());
}

TEST_F(Handout, EmbedsBothLibreBaskervilleFacesAndNoOtherFont) {
    const ToolResult result = runTool(QStringLiteral("pdffonts"), {s_pdfPath});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList faces;
    // Rows follow two header lines; the columns end with emb, sub, uni and the two-part object id.
    for (const QString& line : QString::fromUtf8(result.out).split(QLatin1Char('\n')).mid(2)) {
        // The type column can hold a space, as in CID TrueType, so columns are counted from the
        // end. In a row ending with yes yes yes 12 0 the fifth from the end is emb.
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Passes over the empty string that split() leaves behind the last line break.
        if (columns.size() < 6) {
            continue;
        }
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
        // An embedded subset carries a tag before the name, as in ABCDEF+LibreBaskerville-Bold.
        // Section -1 is what follows the last plus sign, or the whole name when there is none.
        faces << columns.first().section(QLatin1Char('+'), -1);
    }
    faces.sort();
    // Compares lists and not sets: a face embedded twice fails just as a third font does.
    EXPECT_EQ(faces, QStringList({QStringLiteral("LibreBaskerville-Bold"),
                                  QStringLiteral("LibreBaskerville-Regular")}));
}

// The order matters. Tags go first, because a decoded &lt; would look like the start of one. &amp;
// is decoded last, so that &amp;lt; becomes the text &lt; and not a bare bracket.
QString xmlText(QString text) {
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// poppler's view of the text: pdftohtml marks bold faces with <b> and links with <a href> where an
// annotation covers the words.
QString popplerXml(const QString& pdfPath) {
    const ToolResult result =
        runTool(QStringLiteral("pdftohtml"),
                {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"), pdfPath});
    // An ASSERT would not compile here, since it returns without a value. After a failure the
    // function still returns what it has, and the test goes on with that.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromUtf8(result.out);
}

TEST_F(Handout, OnlyTheTwoStoreEntriesAreLinksToTheStorePages) {
    const ToolResult json = runTool(
        QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), s_pdfPath});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // In version 2 of qpdf's JSON the qpdf key holds an array of two: a header with general data,
    // then the map of all objects, which is needed here.
    const QJsonObject objects =
        QJsonDocument::fromJson(json.out).object()[QStringLiteral("qpdf")].toArray()[1].toObject();
    QStringList annotationTargets;
    for (const QJsonValue& object : objects) {
        // A stream object has no value key. It gives an empty object here, which the type check
        // below passes over.
        const QJsonObject value = object[QStringLiteral("value")].toObject();
        if (value[QStringLiteral("/Type")] == QStringLiteral("/Annot")) {
            EXPECT_EQ(value[QStringLiteral("/Subtype")], QStringLiteral("/Link"));
            EXPECT_EQ(value[QStringLiteral("/A")][QStringLiteral("/S")], QStringLiteral("/URI"));
            annotationTargets << value[QStringLiteral("/A")][QStringLiteral("/URI")].toString().mid(
                2); // "u:" prefix
        }
    }
    const QString play = QString::fromUtf8(build::playStoreUrl.data(), build::playStoreUrl.size());
    const QString app = QString::fromUtf8(build::appStoreUrl.data(), build::appStoreUrl.size());
    // The order of the objects in the file says nothing about the order on the page, so both lists
    // are sorted. The comparison still fails on a missing, additional or repeated link.
    annotationTargets.sort();
    QStringList expectedTargets{play, app};
    expectedTargets.sort();
    EXPECT_EQ(annotationTargets, expectedTargets);

    // Each annotation lies over its own entry, and only the entries carry the link colour.
    const QString xml = popplerXml(s_pdfPath);
    QStringList linked;
    // The lazy (.*?) ends at the nearest closing tag; a greedy one could join two links on the
    // same line into a single match.
    const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\">(.*?)</a>"));
    for (auto it = anchor.globalMatch(xml); it.hasNext();) {
        const auto match = it.next();
        // Target and words are joined into one string, so a link to the right page over the wrong
        // entry fails too. The target is unescaped as well, since an & in an address is written
        // &amp; in the XML.
        linked << xmlText(match.captured(1)) + QStringLiteral(" <- ") + xmlText(match.captured(2));
    }
    EXPECT_EQ(linked, QStringList({play + QStringLiteral(" <- - Google Play Store"),
                                   app + QStringLiteral(" <- - Apple App Store")}));
    // pdftohtml lists each font with its colour and an id, and the text lines refer to that id. If
    // the colour is not found the id stays empty, no line matches below, and the comparison with
    // the two entries fails.
    const auto linkFont = QRegularExpression(QStringLiteral("<fontspec id=\"(\\d+)\"[^>]*color=\"#2196f3\""))
                              .match(xml)
                              .captured(1);
    QStringList blue;
    const QRegularExpression blueText(QStringLiteral("<text [^>]*font=\"%1\">(.*?)</text>").arg(linkFont));
    for (auto it = blueText.globalMatch(xml); it.hasNext();) {
        blue << xmlText(it.next().captured(1));
    }
    EXPECT_EQ(blue,
              QStringList({QStringLiteral("- Google Play Store"), QStringLiteral("- Apple App Store")}));
}

TEST_F(Handout, BoldOnlyForItemTitlesTheProblemAndTheSolutionLabel) {
    QStringList bold;
    const QRegularExpression boldRun(QStringLiteral("<b>(.*?)</b>"));
    // The iterator keeps its own reference to the text, so the temporary string from popplerXml
    // may go after the loop has been set up.
    for (auto it = boldRun.globalMatch(popplerXml(s_pdfPath)); it.hasNext();) {
        bold << xmlText(it.next().captured(1));
    }
    // A bold title that wraps arrives as several runs. They are joined by spaces and both sides
    // normalised, so the check depends on the words and their order, not on where lines break. The
    // dash before Benachrichtigungen is expected in bold, as part of the problem's title.
    EXPECT_EQ(normalised(bold.join(QLatin1Char(' '))),
              normalised(QStringLiteral(
                  "Benachrichtigungszeiten ändern Patientenfragebogen bearbeiten Protokolle an "
                  "Ihren Arzt übertragen Feedback zur App App zurücksetzen - "
                  "Benachrichtigungen werden nicht angezeigt oder erst wenn die App geöffnet "
                  "wird Lösung:")));
}

TEST_F(Handout, SectionsAreNeverSplitAcrossPages) {
    // An ASSERT, because the checks below ask for page 2.
    ASSERT_EQ(pageCount(s_pdfPath), 2);
    // Page 1 has to end with the last text of the first section and page 2 to begin with the
    // heading of the second. Together they place the break exactly between the two.
    EXPECT_TRUE(
        pageText(s_pdfPath, 1).endsWith(QStringLiteral("Scannen Sie diesen QR-Code mit der Dormelo App.")));
    EXPECT_TRUE(
        pageText(s_pdfPath, 2).startsWith(QStringLiteral("2. Hinweise zur Verwendung der Dormelo App")));
}

TEST(HandoutRepository, WorkerThreadsMakeHandoutsSideBySide) {
    // Both threads use this one const object, so create() has to work without changing shared
    // state. Each thread writes to its own array.
    const HandoutRepository repository = makeRepository();
    QByteArray first;
    QByteArray second;
    // QThreads, as the tool's pool has: on Windows a std::thread that drew text crashes inside Qt
    // as Qt cleans up after it (a thread Qt only adopted; seen under Wine, every run).
    const std::unique_ptr<QThread> a(
        QThread::create([&] { first = repository.create(QStringLiteral(R"({"id":"aaaaaaaaaaaaaaa"})")); }));
    const std::unique_ptr<QThread> b(
        QThread::create([&] { second = repository.create(QStringLiteral(R"({"id":"bbbbbbbbbbbbbbb"})")); }));
    // Both are started before either is waited for; otherwise the second would run only after the
    // first had ended and nothing would overlap.
    a->start();
    b->start();
    // The arrays may be read only once both threads have finished. The QThread objects must not be
    // destroyed while their threads run either.
    a->wait();
    b->wait();
    QTemporaryDir dir;
    for (const QByteArray& pdf : {first, second}) {
        // The second handout overwrites the first under the same name, which works because each is
        // checked before the next is written.
        const QString path = writeFile(dir.filePath(QStringLiteral("handout.pdf")), pdf);
        EXPECT_EQ(pageCount(path), 2);
        EXPECT_TRUE(pageText(path, 1).startsWith(QStringLiteral("Nutzeranleitung Dormelo App")));
    }
}

struct BadInput {
    const char* name;
    QByteArray logo;
    QString qrData;
};

class HandoutBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(HandoutBadInput, FailsWithHandoutException) {
    // Stands outside the EXPECT_THROW: a repository with a bad logo can be built, and the failure
    // has to come from create().
    const HandoutRepository repository = makeRepository(GetParam().logo);
    EXPECT_THROW((void)repository.create(GetParam().qrData), HandoutException);
}

QByteArray logo() {
    return readAsset(QStringLiteral("assets/logo_with_text_transparent.png"));
}

// A QR code of version 40 holds at most 2953 bytes in byte mode, which lower-case letters need.
// 2954 times a is one too many, and so is 1477 times ü, which takes two bytes each in UTF-8. A
// limit counted in characters would let the second case through.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandoutBadInput,
    ::testing::Values(BadInput{"emptyLogo", QByteArray(), QStringLiteral(R"({"id":"x"})")},
                      BadInput{"logoNotAnImage", QByteArray("%PDF-1.4 not a picture"),
                               QStringLiteral(R"({"id":"x"})")},
                      BadInput{"logoCutShort", logo().left(200), QStringLiteral(R"({"id":"x"})")},
                      BadInput{"qrDataBeyondVersion40", logo(), QString(2954, QLatin1Char('a'))},
                      BadInput{"qrDataBeyondVersion40InUtf8", logo(), QString(1477, QChar(0x00fc))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadFont, RejectsMissingAndNonTrueTypeAssets) {
    for (const char* key :
         {"assets/missing.ttf", "assets/OFL.txt", "assets/logo_with_text_transparent.png"}) {
        // The key is added to the message because a failure would not otherwise show which of the
        // three was accepted.
        EXPECT_THROW((void)loadFont(QString::fromLatin1(key)), HandoutException) << key;
    }
}

TEST(LoadFont, GivesTheRegularAndTheBoldFaceOfOneFamily) {
    const HandoutFont regular = loadFont(QStringLiteral("assets/LibreBaskerville-Regular.ttf"));
    const HandoutFont bold = loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf"));
    // Family and weight together pick the face: with one family name for both files, only the
    // weight tells regular from bold.
    EXPECT_EQ(regular.family, bold.family);
    EXPECT_EQ(regular.weight, QFont::Normal);
    EXPECT_EQ(bold.weight, QFont::Bold);
    // Loading the same file again must give an equal font, so callers may load a face more than
    // once.
    EXPECT_EQ(loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf")), bold);
}

} // namespace
