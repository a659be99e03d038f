#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "platform/crash_reporter.h"
#include "support/crash_intake_server.h"
#include "support/owner_only.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dormelo/build_settings.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace dormelo {
namespace {

using test::CrashIntakeServer;

TEST(SentryDsn, EndpointAndKeys) {
    struct Row {
        const char* dsn;
        const char* envelopeUrl;
        const char* key;
        const char* secret;
        const char* project;
    };
    const std::vector<Row> rows = {
        {"https://public@sentry.example.com/1", "https://sentry.example.com/api/1/envelope/", "public", "",
         "1"},
        {"https://public:secret@sentry.example.com/1", "https://sentry.example.com/api/1/envelope/", "public",
         "secret", "1"},
        {"http://key@127.0.0.1:9000/42", "http://127.0.0.1:9000/api/42/envelope/", "key", "", "42"},
        {"https://key@reports.example.org/sentry/7", "https://reports.example.org/sentry/api/7/envelope/",
         "key", "", "7"},
    };
    for (const Row& row : rows) {
        const std::optional<SentryDsn> dsn = SentryDsn::parse(QString::fromUtf8(row.dsn));
        ASSERT_TRUE(dsn.has_value()) << row.dsn;
        EXPECT_EQ(dsn->envelopeUrl.toString(), QString::fromUtf8(row.envelopeUrl)) << row.dsn;
        EXPECT_EQ(dsn->publicKey, QString::fromUtf8(row.key)) << row.dsn;
        EXPECT_EQ(dsn->secretKey, QString::fromUtf8(row.secret)) << row.dsn;
        EXPECT_EQ(dsn->projectId, QString::fromUtf8(row.project)) << row.dsn;
    }
    EXPECT_EQ(
        SentryDsn::parse(QStringLiteral("https://public:secret@sentry.example.com/1"))->authHeader("c/1"),
        "Sentry sentry_version=7, sentry_client=c/1, sentry_key=public, sentry_secret=secret");

    EXPECT_FALSE(SentryDsn::parse(QString()).has_value());
    EXPECT_FALSE(SentryDsn::parse(QStringLiteral("  ")).has_value());
    for (const char* invalid :
         {"https://public@sentry.example.com/", "https://public@sentry.example.com",
          "https://sentry.example.com/1", "ftp://public@sentry.example.com/1", "not a dsn"}) {
        EXPECT_THROW((void)SentryDsn::parse(QString::fromUtf8(invalid)), FormatException) << invalid;
    }
}

TEST(CrashEvent, NamesTheFailure) {
    struct Row {
        const char* name;
        std::exception_ptr failure;
        const char* type;
        const char* message;
        const char* level;
    };
    const std::vector<Row> rows = {
        {"standard exception", std::make_exception_ptr(std::runtime_error("kaputt")), "std::runtime_error",
         "kaputt", "error"},
        {"our own failure", std::make_exception_ptr(StateError("closed")), "dormelo::StateError",
         "StateError: closed", "error"},
        {"not an exception class", std::make_exception_ptr(42), "int", "", "error"},
        {"terminate without a failure", nullptr, "std::terminate",
         "terminate called without an active exception", "fatal"},
    };
    for (const Row& row : rows) {
        const CrashEvent event = CrashReporter::eventFor(row.failure, QStringLiteral("1.2.3"));
        EXPECT_EQ(event.exceptionType, QString::fromUtf8(row.type)) << row.name;
        EXPECT_EQ(event.exceptionMessage, QString::fromUtf8(row.message)) << row.name;
        EXPECT_EQ(event.level, QString::fromUtf8(row.level)) << row.name;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(event.eventId).hasMatch());
    }
}

TEST(CrashReporter, RateLimitsFromTheServer) {
    struct Row {
        const char* name;
        int status;
        const char* rateLimits;
        const char* retryAfter;
        qint64 seconds;
    };
    const std::vector<Row> rows = {
        {"error limit and a limit on all categories: the longest", 429, "60:error:key, 10::org", "", 60},
        {"only a limit on all categories", 429, "60::organization, 2700::organization", "", 2700},
        {"error among several categories", 429, "2700:default;error;security:organization", "", 2700},
        {"limits on other categories only", 429, "60:transaction:key", "", 0},
        {"only Retry-After", 429, "", "5", 5},
        {"bare 429", 429, "", "", 60},
        {"a success that carries a limit", 200, "30:error:key", "", 30},
        {"a plain success", 200, "", "", 0},
        {"a rejection is no pause", 400, "", "", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CrashReporter::rateLimitSeconds(row.status, row.rateLimits, row.retryAfter), row.seconds)
            << row.name;
    }
}

QJsonObject json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

// A window with the entry fields of the birth-date screen, rendered in software so it can be
// grabbed without a GPU.
class EntryWindow {
public:
    EntryWindow() {
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            Window {
                width: 480; height: 260; visible: true; color: "white"
                Column {
                    x: 20; y: 20; spacing: 20
                    TextField {
                        objectName: "birthDate"; width: 300; text: "01.02.1990"; color: "black"
                        font.pixelSize: 32; background: Rectangle { color: "white" }
                    }
                    TextInput { width: 40; text: "01.02.1990"; color: "black"; font.pixelSize: 32 }
                    TextEdit { width: 300; text: "01.02.1990"; color: "black"; font.pixelSize: 32 }
                }
            })",
                          QUrl());
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!m_window) {
            throw std::runtime_error(component.errorString().toStdString());
        }
        test::waitUntil([this] { return m_window->isExposed(); });
    }

    [[nodiscard]] QQuickWindow* window() const { return m_window.get(); }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

int darkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    return count;
}

class CrashReporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void SetUp() override {
        ASSERT_TRUE(m_pending.isValid());
        CrashReporter::instance().setPendingFolder(m_pending.path());
        CrashReporter::instance().setWindow(nullptr);
    }
    void TearDown() override {
        CrashReporter::instance().start(QString());
        CrashReporter::instance().setWindow(nullptr);
    }

    static test::Envelope receivedEnvelope(const CrashIntakeServer& server, std::size_t index = 0) {
        EXPECT_TRUE(test::waitUntil([&] { return server.requests().size() > index; }));
        if (server.requests().size() <= index) {
            return {};
        }
        return CrashIntakeServer::parseEnvelope(server.requests()[index].body);
    }

    // Starts the reporter again, as the next run of the tool does: the kept report goes out once,
    // and goes from the folder once the server has answered it.
    QJsonObject sentAtTheNextStart(const CrashIntakeServer& server) {
        CrashReporter::instance().start(server.dsn());
        const test::Envelope envelope = receivedEnvelope(server);
        const test::EnvelopeItem* event = envelope.item("event");
        EXPECT_NE(event, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return keptReports().empty(); }));
        return event != nullptr ? json(event->payload) : QJsonObject();
    }

    // The names of the kept reports, in order, one text for readable failures.
    [[nodiscard]] std::string keptReports() const {
        QStringList names = QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files);
        names.sort();
        return names.join(u' ').toStdString();
    }
    void dropKeptReports() const {
        for (const QString& name : QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files)) {
            QFile::remove(QDir(m_pending.path()).filePath(name));
        }
    }

    QTemporaryDir m_pending;
};

TEST_F(CrashReporterTest, SendsTheFailureAsAnAuthenticatedEnvelope) {
    CrashIntakeServer server;
    CrashReporter::instance().start(server.dsn());
    CrashReporter::instance().captureException(std::make_exception_ptr(StateError("Zustand geschlossen")));

    const test::Envelope envelope = receivedEnvelope(server);
    const test::RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/42/envelope/");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-sentry-envelope");
    const QByteArray auth = request.headers.value("x-sentry-auth");
    EXPECT_TRUE(auth.startsWith("Sentry sentry_version=7, sentry_client=dormelo-decoder-tool/"))
        << auth.data();
    EXPECT_TRUE(auth.endsWith(", sentry_key=publickey")) << auth.data();

    const QString eventId = envelope.header.value("event_id").toString();
    EXPECT_EQ(eventId.size(), 32);
    EXPECT_TRUE(envelope.header.contains("sent_at"));
    const test::EnvelopeItem* eventItem = envelope.item("event");
    ASSERT_NE(eventItem, nullptr);
    const QJsonObject event = json(eventItem->payload);
    EXPECT_EQ(event.value("event_id").toString(), eventId);
    EXPECT_EQ(event.value("platform").toString(), "native");
    EXPECT_EQ(event.value("level").toString(), "error");
    EXPECT_EQ(event.value("release").toString().toStdString(), std::string(build::versionText));
    const QJsonObject exception =
        event.value("exception").toObject().value("values").toArray().at(0).toObject();
    EXPECT_EQ(exception.value("type").toString(), "dormelo::StateError");
    EXPECT_EQ(exception.value("value").toString(), "StateError: Zustand geschlossen");
    EXPECT_FALSE(exception.value("mechanism").toObject().value("handled").toBool(true));
    EXPECT_FALSE(
        event.value("contexts").toObject().value("os").toObject().value("name").toString().isEmpty());
    // Without a window there is nothing to show.
    EXPECT_EQ(envelope.item("attachment"), nullptr);
}

TEST_F(CrashReporterTest, FailuresEscapingBackgroundTasksAreReported) {
    CrashIntakeServer server;
    CrashReporter::instance().start(server.dsn());
    fireAndForget([]() -> QCoro::Task<void> {
        QTimer later;
        later.setSingleShot(true);
        later.start(1);
        co_await later;
        throw ArgumentError("kein Pfad");
    }());
    const test::Envelope envelope = receivedEnvelope(server);
    const QJsonObject event = json(envelope.item("event")->payload);
    EXPECT_EQ(event.value("exception").toObject().value("values").toArray().at(0).toObject().value("type"),
              "dormelo::ArgumentError");
}

TEST_F(CrashReporterTest, ScreenshotIsALowQualityJpegThatHidesEveryEntryField) {
    EntryWindow shown;
    QQuickWindow* window = shown.window();
    // The text is really on screen: otherwise the check below would prove nothing.
    ASSERT_GT(darkPixels(window->grabWindow()), 100);

    CrashIntakeServer server;
    CrashReporter::instance().start(server.dsn());
    CrashReporter::instance().setWindow(window);
    CrashReporter::instance().captureException(std::make_exception_ptr(std::runtime_error("boom")));

    const test::Envelope envelope = receivedEnvelope(server);
    const test::EnvelopeItem* attachment = envelope.item("attachment");
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->header.value("filename").toString(), "screenshot.jpg");
    EXPECT_EQ(attachment->header.value("content_type").toString(), "image/jpeg");
    EXPECT_TRUE(attachment->payload.startsWith("\xFF\xD8\xFF"));
    const QImage screenshot = QImage::fromData(attachment->payload, "JPG");
    ASSERT_FALSE(screenshot.isNull());
    EXPECT_LE(std::max(screenshot.width(), screenshot.height()), CrashReporter::screenshotMaxSide);
    EXPECT_EQ(darkPixels(screenshot), 0);
    // Kept in the build tree so a person can look at what a report shows.
    QDir().mkpath(DORMELO_TEST_BUILD_DIR "/screenshots");
    screenshot.save(DORMELO_TEST_BUILD_DIR "/screenshots/crash_report_screenshot.jpg");

    // The window itself is left as it was.
    QQuickItem* field = window->findChild<QQuickItem*>("birthDate");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->opacity(), 1.0);
    EXPECT_EQ(field->property("text").toString(), "01.02.1990");
    EXPECT_GT(darkPixels(window->grabWindow()), 100);
}

TEST_F(CrashReporterTest, AnUnreachableOrSilentServerNeverHoldsUpTheTool) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString downDsn = QStringLiteral("http://publickey@127.0.0.1:%1/42").arg(closed.serverPort());
    closed.close();
    CrashIntakeServer silent;
    silent.setResponse({200, "application/json", {}, true, {}});

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    for (const QString& dsn : {downDsn, silent.dsn()}) {
        CrashReporter::instance().start(dsn);
        CrashReporter::instance().captureException(std::make_exception_ptr(std::runtime_error("offline")));
        const int before = ticks;
        // The event loop keeps running while the report is pending or failing.
        EXPECT_TRUE(test::waitUntil([&] { return ticks >= before + 20; }));
    }
    EXPECT_TRUE(test::waitUntil([&] { return silent.requests().size() == 1; }));
}

TEST_F(CrashReporterTest, HoldsBackReportsWhileTheServerAsksForAPause) {
    CrashIntakeServer server;
    server.setResponse({429, "application/json", {}, false, {{"Retry-After", "120"}}});
    CrashReporter::instance().start(server.dsn());
    CrashReporter::instance().captureException(std::make_exception_ptr(std::runtime_error("first")));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    QTest::qWait(100);
    CrashReporter::instance().captureException(std::make_exception_ptr(std::runtime_error("second")));
    QTest::qWait(200);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CrashReporterTest, NothingIsSentWhileReportingIsOff) {
    CrashIntakeServer server;
    CrashReporter::instance().start(QString());
    EXPECT_FALSE(CrashReporter::instance().isEnabled());
    CrashReporter::instance().captureException(std::make_exception_ptr(std::runtime_error("quiet")));
    QCoreApplication::processEvents();
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrashReporterTest, TerminateKeepsTheReportAndTheNextStartSendsIt) {
    GTEST_FLAG_SET(death_test_style, "fast");
    CrashIntakeServer server;
    // On Windows the dying statement runs in a new process of this program, which runs this test up
    // to here with a fixture and folder of its own: it is told this one's.
    if (qEnvironmentVariableIsEmpty("DORMELO_TEST_PENDING_FOLDER")) {
        qputenv("DORMELO_TEST_PENDING_FOLDER", m_pending.path().toUtf8());
    }
    EXPECT_DEATH(
        {
            CrashReporter::instance().setPendingFolder(qEnvironmentVariable("DORMELO_TEST_PENDING_FOLDER"));
            CrashReporter::instance().start(server.dsn());
            try {
                throw StateError("unrecoverable");
            } catch (...) {
                std::terminate();
            }
        },
        "report kept for the next start");
    qunsetenv("DORMELO_TEST_PENDING_FOLDER");
    ASSERT_EQ(QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files).size(), 1);
    EXPECT_TRUE(server.requests().empty());

    const QJsonObject event = sentAtTheNextStart(server);
    EXPECT_EQ(event.value("level").toString(), "fatal");
    EXPECT_EQ(event.value("exception").toObject().value("values").toArray().at(0).toObject().value("type"),
              "dormelo::StateError");
}

// The process ends right after the failure: the report queued for sending would never go out.
TEST_F(CrashReporterTest, AReportKeptAsTheProcessEndsIsSentAtTheNextStart) {
    CrashIntakeServer server;
    CrashReporter::instance().start(server.dsn());
    EXPECT_TRUE(
        CrashReporter::instance().keepForNextStart(std::make_exception_ptr(StateError("beim Start"))));
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().empty()) << "nothing may wait on the event loop of an ending process";
    ASSERT_EQ(QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files).size(), 1);

    const QJsonObject event = sentAtTheNextStart(server);
    EXPECT_EQ(event.value("level").toString(), "fatal");
    EXPECT_EQ(event.value("exception").toObject().value("values").toArray().at(0).toObject().value("value"),
              "StateError: beim Start");

    // With reporting off nothing is kept.
    CrashReporter::instance().start(QString());
    EXPECT_FALSE(CrashReporter::instance().keepForNextStart(std::make_exception_ptr(StateError("still"))));
    EXPECT_TRUE(QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files).isEmpty());
}

// A kept report holds a screenshot of the window: other users of the computer may not read it.
TEST_F(CrashReporterTest, AKeptReportIsReadableByItsOwnerOnly) {
    CrashIntakeServer server;
    CrashReporter::instance().start(server.dsn());
    ASSERT_TRUE(
        CrashReporter::instance().keepForNextStart(std::make_exception_ptr(StateError("beim Start"))));
    const QStringList kept = QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(test::readableByOwnerOnly(QDir(m_pending.path()).filePath(kept.front())));
}

// A kept report leaves the folder only once the server has answered it for good.
TEST_F(CrashReporterTest, AKeptReportStaysUntilTheServerHasAnsweredItForGood) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nobody = QStringLiteral("http://publickey@127.0.0.1:%1/42").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* name;
        int status; // 0: nobody listens
        bool kept;
    } rows[] = {
        {"accepted", 200, false},     {"refused for good", 400, false}, {"refused as too large", 413, false},
        {"asked to wait", 429, true}, {"server failure", 500, true},    {"overloaded", 503, true},
        {"no answer", 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dropKeptReports();
        CrashIntakeServer server;
        server.setResponse({row.status, "application/json", "{}", false, {}});
        const QString dsn = row.status == 0 ? nobody : server.dsn();
        CrashReporter::instance().start(dsn);
        ASSERT_TRUE(
            CrashReporter::instance().keepForNextStart(std::make_exception_ptr(StateError("kaputt"))));
        const std::string kept = keptReports();
        ASSERT_EQ(QDir(m_pending.path()).entryList({"*.envelope"}, QDir::Files).size(), 1);

        CrashReporter::instance().start(dsn);
        CrashReporter::instance().finishSending(std::chrono::seconds(10));
        EXPECT_EQ(server.requests().size(), row.status == 0 ? 0u : 1u);
        EXPECT_EQ(keptReports(), row.kept ? kept : std::string());
    }
}

// The folder cannot grow without bound: at most the newest twenty, none older than thirty days.
TEST_F(CrashReporterTest, AtMostTwentyKeptReportsAndNoneOlderThanThirtyDays) {
    const QDateTime now = QDateTime::currentDateTime();
    const auto hours = [&](int count) { return now.addSecs(-3600LL * count); };
    const auto days = [&](int count) { return now.addDays(-count); };
    std::vector<QDateTime> twentyOne;
    for (int i = 1; i <= 21; ++i) {
        twentyOne.push_back(hours(i));
    }
    const struct {
        const char* name;
        std::vector<QDateTime> written;
        std::size_t kept; // the newest this many of them
    } rows[] = {
        {"twenty-one: the oldest goes", twentyOne, 20},
        {"thirty-one days old goes, twenty-nine days stays", {hours(1), days(29), days(31)}, 2},
        {"all older than thirty days", {days(31), days(400)}, 0},
    };
    CrashIntakeServer server;
    // Not answered for good: whatever is sent stays, so what is gone was dropped by its age or number.
    server.setResponse({503, "application/json", "{}", false, {}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dropKeptReports();
        QStringList newest;
        for (std::size_t i = 0; i < row.written.size(); ++i) {
            const QString name = QStringLiteral("report-%1.envelope").arg(i, 2, 10, QLatin1Char('0'));
            QFile file(QDir(m_pending.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{}\n");
            file.flush(); // a later write would date the file anew
            ASSERT_TRUE(file.setFileTime(row.written[i], QFileDevice::FileModificationTime));
            if (i < row.kept) {
                newest << name;
            }
        }
        const std::size_t before = server.requests().size();
        CrashReporter::instance().start(server.dsn());
        CrashReporter::instance().finishSending(std::chrono::seconds(10));
        EXPECT_EQ(keptReports(), newest.join(u' ').toStdString());
        EXPECT_EQ(server.requests().size() - before, row.kept) << "only what is kept is sent";
    }
}

} // namespace
} // namespace dormelo
