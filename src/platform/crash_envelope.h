// What a crash report is made of, in the server's envelope format, and what the server's answers
// ask of the sender. Pure functions: no network, no files, no window.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

namespace dormelo {

// The address and project key of the report server: {scheme}://{key}[:{secret}]@{host}{path}/{project}.
struct SentryDsn {
    QString publicKey;
    QString secretKey;
    QString projectId;
    QUrl envelopeUrl;

    // Empty text: reporting is off. Throws FormatException for text that is no valid DSN.
    [[nodiscard]] static std::optional<SentryDsn> parse(const QString& text);
    // The X-Sentry-Auth header value.
    [[nodiscard]] QByteArray authHeader(const QString& client) const;
};

struct CrashEvent {
    QString eventId; // 32 lowercase hex digits
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    QString exceptionType;
    QString exceptionMessage;
    QString release;
};

// The version this reporter names as its own and as the release.
[[nodiscard]] QString crashReporterVersion();
[[nodiscard]] CrashEvent crashEventFor(std::exception_ptr failure, const QString& release);
// How long the server asks us to hold back error reports, from an answer's X-Sentry-Rate-Limits
// and Retry-After headers; 0 when it asks nothing.
[[nodiscard]] qint64 crashRateLimitSeconds(int status, const QByteArray& rateLimits,
                                           const QByteArray& retryAfter);
// An invalid sentAt leaves the header's sent_at out (reports kept for the next start).
[[nodiscard]] QByteArray crashEnvelope(const CrashEvent& event, const QByteArray& screenshotJpeg,
                                       const QDateTime& sentAt);

} // namespace dormelo
