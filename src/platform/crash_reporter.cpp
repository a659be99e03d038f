/*
 * Turns an unhandled failure into a report that is either posted to the server at once or written
 * to a folder for the next start. start() must come first: it sets the address, the folder and the
 * network access, installs the failure and terminate handlers, then sends what earlier runs left
 * behind. Failures the process survives go through buildReport() and send(), while those that end
 * it go through keep(), which needs no event loop. Both live and kept reports share send(), and
 * with it one pause requested by the server and one count of open requests.
 */
#include "platform/crash_reporter.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "platform/atomic_file.h"
#include "platform/window_snapshot.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dormelo/build_settings.h>

namespace dormelo {
namespace {

// Qt aborts a transfer that moves no bytes for this long. The reply then still finishes, so the
// open-request count comes down again.
constexpr int sendTimeoutMs = 30000;

void diagnostic(const QString& line) {
    std::fprintf(stderr, "[crash reporter] %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

CrashReporter::CrashReporter()
    : m_release(crashReporterVersion()) {}

CrashReporter& CrashReporter::instance() {
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::start() {
    const std::string_view endpoint = build::crashReportEndpoint;
    start(QString::fromUtf8(endpoint.data(), static_cast<qsizetype>(endpoint.size())));
}

// May be called again: the address is replaced and the pause cleared, while the folder and network
// access stay. An invalid address ends in the same state as an empty one, with m_dsn unset.
void CrashReporter::start(const QString& dsn) {
    try {
        m_dsn = SentryDsn::parse(dsn);
        if (!m_dsn) {
            diagnostic(QStringLiteral("no crash-report endpoint; reporting is off"));
        }
    } catch (const FormatException&) {
        m_dsn.reset();
        diagnostic(QStringLiteral("the crash-report endpoint is not valid; reporting is off"));
    }
    // Cleared before sendPendingReports() below, which would otherwise be held back by a pause
    // from before this start.
    m_blockedUntil = {};
    if (m_pendingFolder.isEmpty()) {
        // Only now: the application's name, part of the path, is set once the tool has started.
        m_pendingFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                          QStringLiteral("/crash-reports");
    }
    if (m_network == nullptr) {
        // Lives as long as the process; created on the thread that starts the reporter (the UI thread).
        m_network = new QNetworkAccessManager();
    }
    // Installed before the early return for a missing address, so that with reporting off
    // captureException() still prints each failure to stderr.
    setUnhandledFailureHandler(
        [](std::exception_ptr failure) { instance().captureException(std::move(failure)); });
    std::set_terminate(&CrashReporter::onTerminate);
    if (!m_dsn) {
        return;
    }
    diagnostic(QStringLiteral("reporting to %1").arg(m_dsn->envelopeUrl.toString()));
    sendPendingReports();
}

// The window stays the caller's. The QPointer holding it turns null when the window is destroyed,
// so a later report does not touch a dead object.
void CrashReporter::setWindow(QQuickWindow* window, PatientDataFilter showsPatientData) {
    m_window = window;
    m_showsPatientData = std::move(showsPatientData);
}

QImage CrashReporter::screenshot() const {
    return windowSnapshot(m_window, screenshotMaxSide, m_showsPatientData);
}

CrashEvent CrashReporter::eventFor(std::exception_ptr failure, const QString& release) {
    return crashEventFor(std::move(failure), release);
}

qint64 CrashReporter::rateLimitSeconds(int status, const QByteArray& rateLimits,
                                       const QByteArray& retryAfter) {
    return crashRateLimitSeconds(status, rateLimits, retryAfter);
}

QByteArray CrashReporter::envelope(const CrashEvent& event, const QByteArray& screenshotJpeg,
                                   const QDateTime& sentAt) {
    return crashEnvelope(event, screenshotJpeg, sentAt);
}

// An empty level leaves the event's default, "error". The current time goes in as sent_at because
// this report is meant to leave now, unlike the ones keep() writes.
QByteArray CrashReporter::buildReport(std::exception_ptr failure, const QString& level) const {
    CrashEvent event = eventFor(std::move(failure), m_release);
    if (!level.isEmpty()) {
        event.level = level;
    }
    diagnostic(QStringLiteral("unhandled failure %1: %2").arg(event.exceptionType, event.exceptionMessage));
    const QByteArray jpeg = attachScreenshot ? encodeJpeg(screenshot(), screenshotJpegQuality) : QByteArray();
    return envelope(event, jpeg, QDateTime::currentDateTimeUtc());
}

void CrashReporter::captureException(std::exception_ptr failure) {
    if (!m_dsn) {
        const CrashEvent event = eventFor(std::move(failure), m_release);
        diagnostic(QStringLiteral("unhandled failure %1: %2 (reporting is off)")
                       .arg(event.exceptionType, event.exceptionMessage));
        return;
    }
    // The result goes unused: no file backs this report, so one refused during a pause is gone.
    send(buildReport(std::move(failure), QString()));
}

bool CrashReporter::keepForNextStart(std::exception_ptr failure) {
    if (!m_dsn) {
        captureException(std::move(failure));
        return false;
    }
    return keep(std::move(failure), QStringLiteral("ending"));
}

// Writes the same path up to twice. The event id names the file, so the version with the
// screenshot replaces the plain one, and if that second write fails the return value is still
// true.
bool CrashReporter::keep(std::exception_ptr failure, const QString& ending) const {
    CrashEvent event = eventFor(std::move(failure), m_release);
    event.level = QStringLiteral("fatal");
    diagnostic(QStringLiteral("%1 after %2: %3").arg(ending, event.exceptionType, event.exceptionMessage));
    QDir().mkpath(m_pendingFolder);
    const QString path = m_pendingFolder + QLatin1Char('/') + event.eventId + QStringLiteral(".envelope");
    // It holds a screenshot of the window: the owner's alone, like a key backup.
    const auto write = [&path](const QByteArray& bytes) {
        FileWriteOptions ownerOnly;
        ownerOnly.ownerOnly = true;
        return writeFileAtomically(path, bytes, ownerOnly) == FileWriteFailure::none;
    };
    // First without the screenshot, so a capture that fails cannot cost the report itself.
    if (!write(envelope(event, {}, {}))) {
        diagnostic(QStringLiteral("could not keep the report for the next start"));
        return false;
    }
    if (attachScreenshot) {
        const QByteArray jpeg = encodeJpeg(screenshot(), screenshotJpegQuality);
        if (!jpeg.isEmpty()) {
            (void)write(envelope(event, jpeg, {}));
        }
    }
    // After the write, so the new report counts towards the limit: with 20 already kept it is the
    // 21st, and the oldest goes.
    prunePendingReports();
    diagnostic(QStringLiteral("report kept for the next start"));
    return true;
}

// std::terminate: the event loop cannot be trusted to run again, so instead of sending, the
// report is kept and sent at the next start.
void CrashReporter::onTerminate() {
    // The exchange lets one caller through; a second entry, say from another thread, aborts
    // without writing another report. std::current_exception() is null when terminate was called
    // with no exception being handled, so keep() can receive a null pointer.
    static std::atomic<bool> entered{false};
    CrashReporter& self = instance();
    if (entered.exchange(true) || !self.m_dsn) {
        std::abort();
    }
    (void)self.keep(std::current_exception(), QStringLiteral("terminating"));
    std::abort();
}

// 200 and 400 settle a report; 302, 429, 503 and 0 (no answer) do not.
bool CrashReporter::answerSettlesReport(int status) {
    return (status >= 200 && status < 300) || (status >= 400 && status < 500 && status != 429);
}

// True means handed over, not delivered. `answered` runs later on the network access's thread, and
// not at all when this returns false.
bool CrashReporter::send(const QByteArray& envelope, std::function<void(int status)> answered) {
    if (!m_dsn || m_network == nullptr) {
        return false;
    }
    // An invalid time means no pause. After a pause of 60 seconds set at 12:00:00, reports go out
    // again from 12:01:00.
    if (m_blockedUntil.isValid() && QDateTime::currentDateTimeUtc() < m_blockedUntil) {
        diagnostic(QStringLiteral("the server asked for a pause; report held back"));
        return false;
    }
    // Copied, since the post may run later on another thread, when start() may have changed m_dsn.
    const SentryDsn dsn = *m_dsn;
    const QString client = QStringLiteral("dormelo-decoder-tool/%1").arg(crashReporterVersion());
    QNetworkAccessManager* network = m_network;
    auto post = [network, dsn, client, envelope, answered = std::move(answered)] {
        QNetworkRequest request(dsn.envelopeUrl);
        request.setTransferTimeout(sendTimeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-sentry-envelope"));
        request.setHeader(QNetworkRequest::UserAgentHeader, client);
        request.setRawHeader("X-Sentry-Auth", dsn.authHeader(client));
        QNetworkReply* reply = network->post(request, envelope);
        // Raised and lowered on the network access's thread only, which is why a plain int will
        // do.
        ++instance().m_inFlight;
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answered] {
            --instance().m_inFlight;
            // Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns
            // into 0.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const qint64 pause = rateLimitSeconds(status, reply->rawHeader("X-Sentry-Rate-Limits"),
                                                  reply->rawHeader("Retry-After"));
            if (pause > 0) {
                instance().m_blockedUntil = QDateTime::currentDateTimeUtc().addSecs(pause);
            }
            if (status == 0) {
                diagnostic(QStringLiteral("report not sent: %1").arg(reply->errorString()));
            } else {
                diagnostic(QStringLiteral("report sent, server answered %1").arg(status));
            }
            if (answered) {
                answered(status);
            }
            // Deleting the reply directly would destroy it while its own signal is still being
            // delivered.
            reply->deleteLater();
        });
    };
    // Reports from worker threads are handed to the thread that owns the network access.
    if (QThread::currentThread() == network->thread()) {
        post();
    } else {
        QMetaObject::invokeMethod(network, post, Qt::QueuedConnection);
    }
    return true;
}

void CrashReporter::prunePendingReports() const {
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-pendingReportMaxAgeDays);
    const QFileInfoList reports = QDir(m_pendingFolder)
                                      .entryInfoList({QStringLiteral("*.envelope")}, QDir::Files,
                                                     QDir::Time); // newest first
    for (qsizetype i = 0; i < reports.size(); ++i) {
        // The index counts from the newest: of 23 files, 20, 21 and 22 go whatever their age.
        if (i >= maxPendingReports || reports[i].lastModified().toUTC() < oldest) {
            QFile::remove(reports[i].filePath());
        }
    }
}

void CrashReporter::sendPendingReports() {
    prunePendingReports();
    const QFileInfoList reports =
        QDir(m_pendingFolder).entryInfoList({QStringLiteral("*.envelope")}, QDir::Files, QDir::Time);
    // The whole batch is posted before control returns to the event loop, so a pause requested in
    // answer to one report does not stop the others.
    for (const QFileInfo& report : reports) {
        const QString path = report.filePath();
        if (m_pendingInFlight.contains(path)) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray envelope = file.readAll();
        file.close();
        // Removed only once the server has answered it for good: a start that ends before the
        // answer, or a server that is away or failing, leaves it for the next start.
        const bool sent = send(envelope, [path](int status) {
            instance().m_pendingInFlight.remove(path);
            if (answerSettlesReport(status)) {
                QFile::remove(path);
            }
        });
        // The callback removes this path again. It runs from the event loop, hence after this
        // insertion.
        if (sent) {
            m_pendingInFlight.insert(path);
        }
    }
}

// Call it on the network access's thread: the nested loop is what delivers the answers. It handles
// other events of that thread too, so unrelated handlers can run before this returns. With a bound
// of 2000 ms and the last answer after 400, the poll ends the wait some 10 ms later; at the
// deadline open requests are left as they are.
void CrashReporter::finishSending(std::chrono::milliseconds bound) {
    if (m_inFlight == 0) {
        return;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_inFlight == 0) {
            loop.quit();
        }
    });
    deadline.start(bound);
    poll.start(10);
    loop.exec();
}

} // namespace dormelo
