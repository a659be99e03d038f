// Sends every unhandled failure to the crash-report server (Sentry envelope protocol) with a
// low-quality screenshot of the window. Reports go out in the background and are dropped when
// the server cannot be reached; the tool never waits for them. The screenshot never shows what
// was typed into an entry field, since that is where a container's password (a birth date) goes.
#pragma once

#include "platform/crash_envelope.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>
#include <exception>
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

    static CrashReporter& instance();

    // Starts reporting with the build's endpoint; an empty endpoint leaves reporting off.
    void start();
    void start(const QString& dsn);
    void setWindow(QQuickWindow* window);
    void captureException(std::exception_ptr failure);
    // For a failure after which the process ends at once, before a report could go out: the report
    // is kept and sent at the next start. Returns whether it was kept (never while reporting is off).
    bool keepForNextStart(std::exception_ptr failure);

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

private:
    CrashReporter();

    [[nodiscard]] QByteArray buildReport(std::exception_ptr failure, const QString& level) const;
    void send(const QByteArray& envelope);
    void sendPendingReports();
    // Writes a fatal report into the pending folder; ending names the occasion in the diagnostics.
    bool keep(std::exception_ptr failure, const QString& ending) const;
    [[noreturn]] static void onTerminate();

    std::optional<SentryDsn> m_dsn;
    QString m_release;
    QString m_pendingFolder;
    QPointer<QQuickWindow> m_window;
    QNetworkAccessManager* m_network = nullptr;
    QDateTime m_blockedUntil;
};

} // namespace dormelo
