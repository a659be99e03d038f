/*
 * Turns a failure into the bytes of a crash report and works out where and when it may be sent.
 * crashEventFor reads type and text out of an exception, and crashEnvelope writes them as lines of
 * JSON, with a screenshot behind them if there is one. SentryDsn::parse derives the upload address
 * and the keys that authHeader puts into the request. crashRateLimitSeconds reads from an answer
 * how long to pause.
 */
#include "platform/crash_envelope.h"

#include "core/errors.h"

#include <QSysInfo>
#include <QUuid>
#include <cstdlib>
#include <dormelo/build_settings.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace dormelo {
namespace {

using Json = nlohmann::ordered_json;

const QString sdkName = QStringLiteral("dormelo.crash-reporter");

QString demangle(const char* name) {
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter. When it fails,
    // the name is returned as the compiler gave it.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    if (status == 0 && readable) {
        return QString::fromUtf8(readable.get());
    }
#endif
    return QString::fromUtf8(name);
}

QString rfc3339(const QDateTime& time) {
    // The Z is plain text in the format, so the time must be converted to UTC first; a local time
    // would otherwise be labelled as UTC.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString osName() {
    // On Linux the product type is the distribution, such as "ubuntu", so Linux is recognised by
    // its kernel type instead.
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("windows")) {
        return QStringLiteral("Windows");
    }
    if (type == QLatin1String("macos")) {
        return QStringLiteral("macOS");
    }
    return QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("Linux")
                                                            : QSysInfo::prettyProductName();
}

Json eventJson(const CrashEvent& event) {
    Json exception = {{"type", utf8(event.exceptionType)},
                      {"value", utf8(event.exceptionMessage)},
                      {"mechanism", {{"type", "generic"}, {"handled", false}}}};
    return Json{
        {"event_id", utf8(event.eventId)},
        {"timestamp", utf8(rfc3339(event.timestamp))},
        {"platform", "native"},
        {"level", utf8(event.level)},
        {"release", utf8(event.release)},
        {"environment", "production"},
        {"exception", {{"values", Json::array({exception})}}},
        {"contexts",
         {{"os",
           {{"name", utf8(osName())},
            {"version", utf8(QSysInfo::productVersion())},
            {"kernel_version", utf8(QSysInfo::kernelVersion())}}},
          {"device", {{"arch", utf8(QSysInfo::currentCpuArchitecture())}}},
          {"app", {{"app_name", std::string(build::productName)}, {"app_version", utf8(event.release)}}}}},
        {"sdk", {{"name", utf8(sdkName)}, {"version", utf8(crashReporterVersion())}}},
    };
}

void appendItem(QByteArray& envelope, Json header, const QByteArray& payload) {
    // The length counts the payload's bytes, so a reader need not search for the closing newline
    // and a JPEG may contain newlines itself. A payload of {} under the type "event" becomes
    // {"type":"event","length":2}, a newline, {} and a newline.
    header["length"] = payload.size();
    envelope += QByteArray::fromStdString(header.dump()) + '\n' + payload + '\n';
}

} // namespace

QString crashReporterVersion() {
    const std::string_view text = build::versionText;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<SentryDsn> SentryDsn::parse(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString path = url.path();
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    SentryDsn dsn;
    dsn.publicKey = url.userName();
    dsn.secretKey = url.password();
    // The project is what follows the last slash, and the rest of the path stays in front of
    // /api/. For /base/42 the last slash is at 5, giving project 42 and the path
    // /base/api/42/envelope/. A path without a slash or ending in one leaves the project empty and
    // is rejected below.
    dsn.projectId = lastSlash >= 0 ? path.mid(lastSlash + 1) : QString();
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !web || url.host().isEmpty() || dsn.publicKey.isEmpty() ||
        dsn.projectId.isEmpty()) {
        throw FormatException("crash-report endpoint is not a valid DSN");
    }
    // Built afresh rather than copied from url, so that the keys, a query or a fragment do not end
    // up in the address. A port that was not given is -1, which leaves it unset here too.
    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    endpoint.setPort(url.port());
    endpoint.setPath(path.left(lastSlash) + QStringLiteral("/api/") + dsn.projectId +
                     QStringLiteral("/envelope/"));
    dsn.envelopeUrl = endpoint;
    return dsn;
}

QByteArray SentryDsn::authHeader(const QString& client) const {
    QByteArray header =
        "Sentry sentry_version=7, sentry_client=" + client.toUtf8() + ", sentry_key=" + publicKey.toUtf8();
    if (!secretKey.isEmpty()) {
        header += ", sentry_secret=" + secretKey.toUtf8();
    }
    return header;
}

CrashEvent crashEventFor(std::exception_ptr failure, const QString& release) {
    CrashEvent event;
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.release = release;
    if (!failure) {
        event.level = QStringLiteral("fatal");
        event.exceptionType = QStringLiteral("std::terminate");
        event.exceptionMessage = QStringLiteral("terminate called without an active exception");
        return event;
    }
    try {
        // An exception_ptr does not reveal its content; throwing it again and catching it does.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // The reference keeps the dynamic type, so typeid names the class actually thrown, not
        // std::exception.
        event.exceptionType = demangle(typeid(e).name());
        // fromUtf8 replaces invalid bytes, which matters because the JSON library's dump() throws
        // on text that is not valid UTF-8.
        event.exceptionMessage = QString::fromUtf8(e.what());
    } catch (...) {
#if defined(__GNUG__)
        // Gives the type of things not derived from std::exception, for example int after throw
        // 42. It works only inside the handler, while the exception is being handled.
        const std::type_info* type = abi::__cxa_current_exception_type();
        event.exceptionType = type != nullptr ? demangle(type->name()) : QStringLiteral("unknown");
#else
        event.exceptionType = QStringLiteral("unknown");
#endif
    }
    return event;
}

qint64 crashRateLimitSeconds(int status, const QByteArray& rateLimits, const QByteArray& retryAfter) {
    constexpr qint64 defaultPause = 60;
    if (!rateLimits.trimmed().isEmpty()) {
        // "retry_after:categories:scope:...", comma-separated; no categories means all of them.
        qint64 longest = 0;
        // The longest pause that concerns error reports wins. "60:error:key, 2700:transaction:key"
        // gives 60, since the second entry names another category; "120::key" names none and gives
        // 120. Once this header has content, status and Retry-After are no longer consulted, even
        // if the result is 0.
        for (const QByteArray& limit : rateLimits.split(',')) {
            const QList<QByteArray> fields = limit.trimmed().split(':');
            bool isNumber = false;
            const qint64 seconds = static_cast<qint64>(fields.value(0).toDouble(&isNumber));
            // An entry without a leading number, such as the empty one after a trailing comma, is
            // skipped and the others still count.
            if (!isNumber) {
                continue;
            }
            const QList<QByteArray> categories = fields.value(1).split(';');
            const bool ours =
                fields.value(1).isEmpty() || categories.contains("error") || categories.contains("default");
            if (ours) {
                longest = std::max(longest, seconds);
            }
        }
        return longest;
    }
    if (status != 429) {
        return 0;
    }
    bool isNumber = false;
    const qint64 seconds = retryAfter.trimmed().toLongLong(&isNumber);
    // Only a positive whole number of seconds is taken from Retry-After; a missing header, a date,
    // zero or a negative value gives the default of 60.
    return isNumber && seconds > 0 ? seconds : defaultPause;
}

QByteArray crashEnvelope(const CrashEvent& event, const QByteArray& screenshotJpeg, const QDateTime& sentAt) {
    Json header{{"event_id", utf8(event.eventId)}};
    if (sentAt.isValid()) {
        header["sent_at"] = utf8(rfc3339(sentAt));
    }
    header["sdk"] = {{"name", utf8(sdkName)}, {"version", utf8(crashReporterVersion())}};
    QByteArray envelope = QByteArray::fromStdString(header.dump()) + '\n';
    // The event comes first and is present in each envelope; the screenshot follows as a second
    // item only when it has bytes.
    appendItem(envelope, Json{{"type", "event"}}, QByteArray::fromStdString(eventJson(event).dump()));
    if (!screenshotJpeg.isEmpty()) {
        appendItem(
            envelope,
            Json{{"type", "attachment"}, {"filename", "screenshot.jpg"}, {"content_type", "image/jpeg"}},
            screenshotJpeg);
    }
    return envelope;
}

} // namespace dormelo
