// Sends every unhandled failure to the crash-report server (Sentry envelope protocol) with a
// low-quality screenshot of the window. Reports go out in the background and are dropped when
// the server cannot be reached; the tool never waits for them. A report of a failure that ends the
// process is kept in a folder and sent at the next start, and stays there until the server has
// answered it. The screenshot never shows what was typed into an entry field, since that is where
// a container's password (a birth date) goes.
#pragma once

#include "platform/crash_envelope.h"
#include "platform/window_snapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QQuickWindow;

namespace dormelo {

class CrashReporter {
public:
    // One trace in a hundred would be sampled; the reporter sends no traces at all.
    static constexpr double tracesSampleRate = 0.01;
    static constexpr bool attachScreenshot = true;
    // "Low" quality: the longer side at most this many pixels, JPEG at this quality.
    static constexpr int screenshotMaxSide = 854;
    static constexpr int screenshotJpegQuality = 40;
    // The folder of kept reports holds at most this many, none older than this.
    static constexpr int maxPendingReports = 20;
    static constexpr int pendingReportMaxAgeDays = 30;

    static CrashReporter& instance();

    // Starts reporting with the build's endpoint; an empty endpoint leaves reporting off.
    void start();
    void start(const QString& dsn);
    // The window whose picture goes with a report, without entry fields and the items the filter
    // names (see windowSnapshot).
    void setWindow(QQuickWindow* window, PatientDataFilter showsPatientData = {});
    void captureException(std::exception_ptr failure);
    // For a failure after which the process ends at once, before a report could go out: the report
    // is kept and sent at the next start. Returns whether it was kept (never while reporting is off).
    bool keepForNextStart(std::exception_ptr failure);
    // For a process about to end: lets the reports on their way get their answer, for at most
    // `bound`. What is not answered by then stays kept for the next start.
    void finishSending(std::chrono::milliseconds bound);

    [[nodiscard]] bool isEnabled() const { return m_dsn.has_value(); }
    // Reports written when the process was terminating, sent at the next start. By default a
    // folder in the per-user application data.
    void setPendingFolder(const QString& folder) { m_pendingFolder = folder; }

    // The window's picture with every entry field blanked out; null without a window.
    [[nodiscard]] QImage screenshot() const;
    [[nodiscard]] static CrashEvent eventFor(std::exception_ptr failure, const QString& release);
    // How long the server asks us to hold back error reports, from an answer's X-Sentry-Rate-Limits
    // and Retry-After headers; 0 when it asks nothing.
    [[nodiscard]] static qint64 rateLimitSeconds(int status, const QByteArray& rateLimits,
                                                 const QByteArray& retryAfter);
    [[nodiscard]] static QByteArray envelope(const CrashEvent& event, const QByteArray& screenshotJpeg,
                                             const QDateTime& sentAt);
    // Whether the server's answer settles a kept report for good: a success, or a refusal that a
    // second try would get again. No answer, a server failure (5xx) and a request to wait (429)
    // leave it for the next start.
    [[nodiscard]] static bool answerSettlesReport(int status);

private:
    CrashReporter();

    [[nodiscard]] QByteArray buildReport(std::exception_ptr failure, const QString& level) const;
    // `answered` gets the server's status, 0 when no answer came. False when the report was not
    // sent (reporting off, or held back while the server asked for a pause).
    bool send(const QByteArray& envelope, std::function<void(int status)> answered = {});
    void sendPendingReports();
    // Drops kept reports beyond the newest maxPendingReports and those older than the age limit.
    void prunePendingReports() const;
    // Writes a fatal report into the pending folder; ending names the occasion in the diagnostics.
    bool keep(std::exception_ptr failure, const QString& ending) const;
    [[noreturn]] static void onTerminate();

    std::optional<SentryDsn> m_dsn;
    QString m_release;
    QString m_pendingFolder;
    QPointer<QQuickWindow> m_window;
    PatientDataFilter m_showsPatientData;
    QNetworkAccessManager* m_network = nullptr;
    QDateTime m_blockedUntil;
    // Requests sent and not yet answered, and the kept reports among them (by path), which a
    // second start of the reporter in the same process must not send again.
    int m_inFlight = 0;
    QSet<QString> m_pendingInFlight;
};

} // namespace dormelo
