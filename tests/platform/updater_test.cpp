/*
 * Checks the ordering of version strings, the choice of an update from an appcast feed, the
 * background check and the update dialog. Ordering and choice are plain functions tested with
 * tables, the feeds being put together by small XML builders. The background check runs through
 * the shared Updater instance against local servers, with a fixture that collects the offers. The
 * dialog test follows a hand-made offer through the button click to an object that records the
 * address.
 */
#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "platform/updater.h"
#include "support/update_feed_server.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace dormelo {
namespace {

TEST(CompareVersions, SparkleOrder) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts are not padded with zeros: "1.0" ranks below "1.0.0", and the empty string ranks below
    // "1". Digits compare as numbers, so 1.10 beats 1.9, while a suffix such as "b3", "-1" or "
    // (123)" puts a version below the plain one. Letter case counts, with "1.0RC1" before
    // "1.0rc1".
    const std::vector<Row> rows = {
        {"1.0", "1.0.0", -1},
        {"1.5", "1.5b3", 1},
        {"1.5b3", "1.5b4", -1},
        {"1.2.0", "1.2rc1", 1},
        {"1.5.1", "1.5", 1},
        {"1.10", "1.9", 1},
        {"0.9.10", "0.9.9", 1},
        {"1.0beta", "1.0rc", -1},
        {"1.0rc1", "1.0", -1},
        {"2.0-beta", "2.0", -1},
        {"1.0-1", "1.0", -1},
        {"1.0-2", "1.0-10", -1},
        {"1.0RC1", "1.0rc1", -1},
        {"v1.0", "1.0", -1},
        {"1.0 (123)", "1.0", -1},
        {"1..2", "1.2", -1},
        {"1.0.0.1", "1.0.0", 1},
        {"1.0.0", "1.0.0", 0},
        {"", "", 0},
        {"1", "", 1},
    };
    for (const Row& row : rows) {
        const int forward = compareVersions(QString::fromUtf8(row.a), QString::fromUtf8(row.b));
        // Swapping the arguments has to flip the sign: "1.5" and "1.5b3" give 1 forward and -1
        // backward. A comparison that favours one side fails here.
        const int backward = compareVersions(QString::fromUtf8(row.b), QString::fromUtf8(row.a));
        EXPECT_EQ((forward > 0) - (forward < 0), row.sign) << row.a << " vs " << row.b;
        EXPECT_EQ((backward > 0) - (backward < 0), -row.sign) << row.b << " vs " << row.a;
    }
}

// Binds the Sparkle namespace to the prefix "s" instead of the usual "sparkle", so a parser that
// matched on the literal prefix would find nothing in these feeds. The items go in unescaped.
QByteArray feedOf(const QByteArray& items) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:s="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>t</title>)" +
           items + "</channel></rss>";
}

QByteArray item(const QByteArray& version, const QByteArray& extra) {
    return "<item><s:version>" + version + "</s:version>" + extra + "</item>";
}

// The name becomes the path by which the table below tells enclosures apart. An empty os leaves
// the attribute out altogether.
QByteArray enclosure(const QByteArray& name, const QByteArray& os = "windows") {
    return "<enclosure url=\"https://u.example.org/" + name + "\" length=\"0\"" +
           (os.isEmpty() ? QByteArray() : " s:os=\"" + os + "\"") + "/>";
}

TEST(ChooseUpdate, FeedSelection) {
    struct Row {
        const char* name;
        QByteArray items;
        const char* current;
        const char* expectedDownload; // nullptr: no update
    };
    // The winner often sits where a shortcut would miss it: 1.4.10 stands between two lower
    // versions and would lose a text comparison to 1.4.2, and the x64 enclosure stands between a
    // generic and an unlabelled one.
    const std::vector<Row> rows = {
        {"newer item offered", item("1.4.2", enclosure("a")), "1.4.0", "a"},
        {"equal version not offered", item("1.4.0", enclosure("a")), "1.4.0", nullptr},
        {"older version not offered", item("1.3.9", enclosure("a")), "1.4.0", nullptr},
        {"empty feed", "", "1.4.0", nullptr},
        {"items out of order: highest wins",
         item("1.4.1", enclosure("a")) + item("1.4.10", enclosure("b")) + item("1.4.2", enclosure("c")),
         "1.4.0", "b"},
        {"equal versions: the first wins", item("1.5", enclosure("first")) + item("1.5", enclosure("second")),
         "1.4", "first"},
        {"macOS only: no update", item("2.0", enclosure("mac", "macos")), "1.0", nullptr},
        {"architecture-specific enclosure preferred",
         item("2.0", enclosure("generic") + enclosure("x64", "windows-x64") + enclosure("none", "")), "1.0",
         "x64"},
        {"item without any OS on its enclosure", item("2.0", enclosure("plain", "")), "1.0", "plain"},
        {"incompatible enclosures skip the item",
         item("3.0", enclosure("arm", "windows-arm64")) + item("2.0", enclosure("ok")), "1.0", "ok"},
        {"minimum system above the host: skipped",
         item("3.0", "<s:minimumSystemVersion>10.0.30000</s:minimumSystemVersion>" + enclosure("future")) +
             item("2.0", "<s:minimumSystemVersion>10.0</s:minimumSystemVersion>" + enclosure("ok")),
         "1.0", "ok"},
        {"no version: skipped", "<item>" + enclosure("nover") + "</item>", "1.0", nullptr},
        {"version from the enclosure attribute",
         "<item><enclosure url=\"https://u.example.org/attr\" s:version=\"2.0\" s:os=\"windows\"/></item>",
         "1.0", "attr"},
        {"neither enclosure nor link: skipped", item("2.0", ""), "1.0", nullptr},
        {"pre-release is older than the release", item("1.5b3", enclosure("beta")), "1.5", nullptr},
    };
    // The host's system version lies between the two minimums in the table: 10.0.30000 is above
    // 10.0.19045, so item 3.0 is passed over, while 10.0 is below it and lets 2.0 through.
    const UpdateHost base{QString(), QStringLiteral("windows-x64"), QVersionNumber(10, 0, 19045)};
    for (const Row& row : rows) {
        UpdateHost host = base;
        host.currentVersion = QString::fromUtf8(row.current);
        const std::optional<AppcastItem> chosen = chooseUpdate(feedOf(row.items), host);
        if (row.expectedDownload == nullptr) {
            EXPECT_FALSE(chosen.has_value()) << row.name;
        } else {
            ASSERT_TRUE(chosen.has_value()) << row.name;
            EXPECT_EQ(chosen->downloadUrl.path(), "/" + QString::fromUtf8(row.expectedDownload)) << row.name;
        }
    }
}

TEST(ChooseUpdate, ItemDetails) {
    const QByteArray feed =
        feedOf("<item><title>Version "
               "2.1</title><s:version>210</s:version><s:shortVersionString>2.1</s:shortVersionString>"
               "<s:releaseNotesLink>\n  https://u.example.org/notes.html  \n</s:releaseNotesLink>"
               "<s:tags><s:criticalUpdate/></s:tags>" +
               enclosure("setup.exe") + "</item>");
    // The comparison takes s:version, 210 against 200. Had it taken the short version string, 2.1
    // would be older than 200 and nothing would be offered.
    const std::optional<AppcastItem> chosen =
        chooseUpdate(feed, {QStringLiteral("200"), QStringLiteral("windows-x64"), {}});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->title, "Version 2.1");
    EXPECT_EQ(chosen->version, "210");
    EXPECT_EQ(chosen->displayVersion, "2.1");
    EXPECT_TRUE(chosen->critical);
    EXPECT_EQ(chosen->pageToOpen(), QUrl("https://u.example.org/notes.html"));

    // A browser-only update opens its product page; addresses that are not web pages are never opened.
    const std::optional<AppcastItem> webOnly = chooseUpdate(
        feedOf(item("3", "<link>https://u.example.org/product</link>")), {QStringLiteral("2"), {}, {}});
    ASSERT_TRUE(webOnly.has_value());
    EXPECT_EQ(webOnly->pageToOpen(), QUrl("https://u.example.org/product"));
    AppcastItem local;
    local.releaseNotesLink = QUrl("file:///C:/Windows/System32/calc.exe");
    local.downloadUrl = QUrl("smb://share/setup.exe");
    // Both candidate addresses are filled in, so the empty result shows that a refused notes link
    // does not fall back to an equally unsuitable download address.
    EXPECT_TRUE(local.pageToOpen().isEmpty());
}

TEST(ChooseUpdate, MalformedFeedIsAnErrorNotNoUpdate) {
    const UpdateHost host{QStringLiteral("1.0"), QStringLiteral("windows-x64"), {}};
    // chopped(8) cuts "</rss>" and the last two characters of "</channel>", so a complete and
    // newer item 2.0 comes before the break. Even then the whole feed is refused.
    for (const QByteArray& feed : {feedOf(item("2.0", enclosure("a"))).chopped(8), QByteArray("<html>oops"),
                                   QByteArray("<rss><item></rss>"), QByteArray("not xml at all")}) {
        EXPECT_THROW((void)chooseUpdate(feed, host), FormatException) << feed.constData();
    }
}

// The Updater instance outlives each test, so whatever a test sets on it would carry over into the
// next one. GoogleTest builds a new fixture object per test, which is why m_offers starts out
// empty.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Updater& updater = Updater::instance();
        updater.setCurrentVersion(QStringLiteral("1.4.0"));
        updater.setOfferHandler([this](const AppcastItem& offered) { m_offers.push_back(offered); });
    }
    void TearDown() override {
        QCoro::waitFor(Updater::instance().setFeedUrl({}));
        // The handler from SetUp captures this fixture, which is destroyed after TearDown, so it
        // has to be replaced by then.
        Updater::instance().setOfferHandler(&Updater::showUpdateDialog);
    }

    // waitFor runs an event loop until the task is done, so the outcome of the check is settled in
    // m_offers on return.
    void check(const QUrl& feedUrl) {
        QCoro::waitFor(Updater::instance().setFeedUrl(feedUrl));
        QCoro::waitFor(Updater::instance().checkForUpdatesInBackground());
    }

    std::vector<AppcastItem> m_offers;
};

TEST_F(UpdaterTest, OffersANewerVersionFromTheFeed) {
    test::UpdateFeedServer server(test::UpdateFeedServer::feedWithVersions({"1.3.0", "1.5.0", "1.4.0"}));
    check(server.feedUrl());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, test::UpdateFeedServer::feedPath);
    EXPECT_TRUE(server.requests()[0].headers.value("user-agent").endsWith("/1.4.0"));
    ASSERT_EQ(m_offers.size(), 1u);
    EXPECT_EQ(m_offers[0].version, "1.5.0");
    EXPECT_EQ(m_offers[0].pageToOpen(), QUrl("https://updates.example.org/notes/1.5.0.html"));
}

TEST_F(UpdaterTest, StaysSilentWithoutANewerVersionOrOnAnyFailure) {
    test::UpdateFeedServer current(test::UpdateFeedServer::feedWithVersions({"1.4.0", "1.3.9"}));
    test::UpdateFeedServer malformed("<rss><channel><item><title>broken");
    test::UpdateFeedServer failing;
    failing.setResponse({500, "text/plain", "down for maintenance", false, {}});
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the socket is closed, nothing listens on that
    // port and a connection to it is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(closed.serverPort()));
    closed.close();

    for (const QUrl& url : {current.feedUrl(), malformed.feedUrl(), failing.feedUrl(), unreachable, QUrl()}) {
        check(url);
        EXPECT_TRUE(m_offers.empty()) << url.toString().toStdString();
    }
    // One request for each of the first three servers; the closed port and the empty address add
    // none, and the 500 answer is not followed by a retry.
    EXPECT_EQ(current.requests().size() + malformed.requests().size() + failing.requests().size(), 3u);
}

TEST_F(UpdaterTest, AHangingFeedServerNeverHoldsUpTheTool) {
    auto hanging = std::make_unique<test::UpdateFeedServer>();
    hanging->setResponse({200, "application/rss+xml", {}, true, {}});
    QCoro::waitFor(Updater::instance().setFeedUrl(hanging->feedUrl()));
    bool finished = false;
    // The flag is a parameter because the lambda object is gone at the end of this statement while
    // the coroutine is still suspended. A capture would live in that destroyed object; the
    // parameter lives in the coroutine's own frame.
    fireAndForget([](bool& done) -> QCoro::Task<void> {
        co_await Updater::instance().checkForUpdatesInBackground();
        done = true;
    }(finished));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // Twenty ticks at 5 ms take about 100 ms. They can be counted only if the waiting check gives
    // control back to the event loop.
    ticker.start(5);
    // The event loop keeps running while the feed does not come.
    EXPECT_TRUE(test::waitUntil([&] { return ticks >= 20; }));
    EXPECT_FALSE(finished);
    ASSERT_EQ(hanging->requests().size(), 1u);

    hanging.reset(); // the server goes away mid-request: the check ends without a word
    EXPECT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_TRUE(m_offers.empty());
}

// Stands in for the browser: Qt hands every https address it would open to this object.
class BrowserSpy : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by name, so it has to match the string given to
    // setUrlHandler and take one QUrl.
    void open(const QUrl& url) { opened.push_back(url); }
};

// Returns the first visible message box of the application, or null. The visibility test matters
// after the click, when a closed box may still exist as a widget.
QMessageBox* findUpdateDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST(UpdateDialog, NamesTheNewVersionAndOpensItsPageInTheBrowser) {
    BrowserSpy browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    AppcastItem offered;
    // The two version fields differ, so finding "1.5.0" in the text below shows that the dialog
    // names the display version.
    offered.version = QStringLiteral("150");
    offered.displayVersion = QStringLiteral("1.5.0");
    offered.releaseNotesLink = QUrl(QStringLiteral("https://updates.example.org/notes/1.5.0.html"));
    offered.downloadUrl = QUrl(QStringLiteral("https://updates.example.org/dl/setup.exe"));

    Updater::showUpdateDialog(offered);
    // showUpdateDialog returns while its box is still open; a call that blocked until the answer
    // would not get to this search.
    QMessageBox* box = findUpdateDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Eine neue Version ist verfügbar"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("1.5.0")));
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Im Browser öffnen")) {
            open = button;
        }
    }
    ASSERT_NE(open, nullptr);
    open->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, std::vector<QUrl>{offered.releaseNotesLink});
    EXPECT_EQ(findUpdateDialog(), nullptr);
}

} // namespace
} // namespace dormelo

#include "updater_test.moc"
