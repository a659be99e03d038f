#include "platform/crash_reporter.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "platform/atomic_file.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <cstdio>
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

constexpr int sendTimeoutMs = 30000;
const QString sdkName = QStringLiteral("dormelo.crash-reporter");
const QColor redactedFill(0x9e, 0x9e, 0x9e);

void diagnostic(const QString& line) {
    std::fprintf(stderr, "[crash reporter] %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString demangle(const char* name) {
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    if (status == 0 && readable) {
        return QString::fromUtf8(readable.get());
    }
#endif
    return QString::fromUtf8(name);
}

QString rfc3339(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString sdkVersion() {
    const std::string_view text = build::versionText;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString osName() {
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
        {"sdk", {{"name", utf8(sdkName)}, {"version", utf8(sdkVersion())}}},
    };
}

void appendItem(QByteArray& envelope, Json header, const QByteArray& payload) {
    header["length"] = payload.size();
    envelope += QByteArray::fromStdString(header.dump()) + '\n' + payload + '\n';
}

// Entry fields carry what the physician types, above all the birth date that opens a container.
void collectEntryFields(QQuickItem* item, std::vector<QQuickItem*>& fields) {
    if (item == nullptr) {
        return;
    }
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        fields.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) {
        collectEntryFields(child, fields);
    }
}

QByteArray encodeJpeg(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", CrashReporter::screenshotJpegQuality)) {
        return {};
    }
    return bytes;
}

} // namespace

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
    dsn.projectId = lastSlash >= 0 ? path.mid(lastSlash + 1) : QString();
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !web || url.host().isEmpty() || dsn.publicKey.isEmpty() ||
        dsn.projectId.isEmpty()) {
        throw FormatException("crash-report endpoint is not a valid DSN");
    }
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

CrashReporter::CrashReporter()
    : m_release(sdkVersion()) {}

CrashReporter& CrashReporter::instance() {
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::start() {
    const std::string_view endpoint = build::crashReportEndpoint;
    start(QString::fromUtf8(endpoint.data(), static_cast<qsizetype>(endpoint.size())));
}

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
    setUnhandledFailureHandler(
        [](std::exception_ptr failure) { instance().captureException(std::move(failure)); });
    std::set_terminate(&CrashReporter::onTerminate);
    if (!m_dsn) {
        return;
    }
    diagnostic(QStringLiteral("reporting to %1").arg(m_dsn->envelopeUrl.toString()));
    sendPendingReports();
}

void CrashReporter::setWindow(QQuickWindow* window) {
    m_window = window;
}

QImage CrashReporter::screenshot() const {
    QQuickWindow* window = m_window;
    if (window == nullptr || !window->isVisible() || QThread::currentThread() != window->thread()) {
        return {};
    }
    std::vector<QQuickItem*> fields;
    collectEntryFields(window->contentItem(), fields);
    std::vector<qreal> opacities;
    std::vector<QRectF> areas;
    for (QQuickItem* field : fields) {
        opacities.push_back(field->opacity());
        areas.push_back(field->mapRectToScene(field->boundingRect()));
        field->setOpacity(0.0);
    }
    QImage image = window->grabWindow();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->setOpacity(opacities[i]);
    }
    if (image.isNull()) {
        return {};
    }
    {
        // The fields are hidden already; the grey boxes show where something was left out.
        QPainter painter(&image);
        const qreal ratio = image.devicePixelRatio();
        painter.scale(1.0 / ratio, 1.0 / ratio);
        for (const QRectF& area : areas) {
            painter.fillRect(QRectF(area.topLeft() * ratio, area.size() * ratio), redactedFill);
        }
    }
    image.setDevicePixelRatio(1.0);
    if (image.width() > screenshotMaxSide || image.height() > screenshotMaxSide) {
        image =
            image.scaled(screenshotMaxSide, screenshotMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

CrashEvent CrashReporter::eventFor(std::exception_ptr failure, const QString& release) {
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
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        event.exceptionType = demangle(typeid(e).name());
        event.exceptionMessage = QString::fromUtf8(e.what());
    } catch (...) {
#if defined(__GNUG__)
        const std::type_info* type = abi::__cxa_current_exception_type();
        event.exceptionType = type != nullptr ? demangle(type->name()) : QStringLiteral("unknown");
#else
        event.exceptionType = QStringLiteral("unknown");
#endif
    }
    return event;
}

qint64 CrashReporter::rateLimitSeconds(int status, const QByteArray& rateLimits,
                                       const QByteArray& retryAfter) {
    constexpr qint64 defaultPause = 60;
    if (!rateLimits.trimmed().isEmpty()) {
        // "retry_after:categories:scope:...", comma-separated; no categories means all of them.
        qint64 longest = 0;
        for (const QByteArray& limit : rateLimits.split(',')) {
            const QList<QByteArray> fields = limit.trimmed().split(':');
            bool isNumber = false;
            const qint64 seconds = static_cast<qint64>(fields.value(0).toDouble(&isNumber));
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
    return isNumber && seconds > 0 ? seconds : defaultPause;
}

QByteArray CrashReporter::envelope(const CrashEvent& event, const QByteArray& screenshotJpeg,
                                   const QDateTime& sentAt) {
    Json header{{"event_id", utf8(event.eventId)}};
    if (sentAt.isValid()) {
        header["sent_at"] = utf8(rfc3339(sentAt));
    }
    header["sdk"] = {{"name", utf8(sdkName)}, {"version", utf8(sdkVersion())}};
    QByteArray envelope = QByteArray::fromStdString(header.dump()) + '\n';
    appendItem(envelope, Json{{"type", "event"}}, QByteArray::fromStdString(eventJson(event).dump()));
    if (!screenshotJpeg.isEmpty()) {
        appendItem(
            envelope,
            Json{{"type", "attachment"}, {"filename", "screenshot.jpg"}, {"content_type", "image/jpeg"}},
            screenshotJpeg);
    }
    return envelope;
}

QByteArray CrashReporter::buildReport(std::exception_ptr failure, const QString& level) const {
    CrashEvent event = eventFor(std::move(failure), m_release);
    if (!level.isEmpty()) {
        event.level = level;
    }
    diagnostic(QStringLiteral("unhandled failure %1: %2").arg(event.exceptionType, event.exceptionMessage));
    const QByteArray jpeg = attachScreenshot ? encodeJpeg(screenshot()) : QByteArray();
    return envelope(event, jpeg, QDateTime::currentDateTimeUtc());
}

void CrashReporter::captureException(std::exception_ptr failure) {
    if (!m_dsn) {
        const CrashEvent event = eventFor(std::move(failure), m_release);
        diagnostic(QStringLiteral("unhandled failure %1: %2 (reporting is off)")
                       .arg(event.exceptionType, event.exceptionMessage));
        return;
    }
    send(buildReport(std::move(failure), QString()));
}

bool CrashReporter::keepForNextStart(std::exception_ptr failure) {
    if (!m_dsn) {
        captureException(std::move(failure));
        return false;
    }
    return keep(std::move(failure), QStringLiteral("ending"));
}

bool CrashReporter::keep(std::exception_ptr failure, const QString& ending) const {
    CrashEvent event = eventFor(std::move(failure), m_release);
    event.level = QStringLiteral("fatal");
    diagnostic(QStringLiteral("%1 after %2: %3").arg(ending, event.exceptionType, event.exceptionMessage));
    QDir().mkpath(m_pendingFolder);
    const QString path = m_pendingFolder + QLatin1Char('/') + event.eventId + QStringLiteral(".envelope");
    const auto write = [&path](const QByteArray& bytes) {
        return writeFileAtomically(path, bytes) == FileWriteFailure::none;
    };
    // First without the screenshot, so a capture that fails cannot cost the report itself.
    if (!write(envelope(event, {}, {}))) {
        diagnostic(QStringLiteral("could not keep the report for the next start"));
        return false;
    }
    if (attachScreenshot) {
        const QByteArray jpeg = encodeJpeg(screenshot());
        if (!jpeg.isEmpty()) {
            (void)write(envelope(event, jpeg, {}));
        }
    }
    diagnostic(QStringLiteral("report kept for the next start"));
    return true;
}

// std::terminate: the event loop cannot be trusted to run again, so instead of sending, the
// report is kept and sent at the next start.
void CrashReporter::onTerminate() {
    static std::atomic<bool> entered{false};
    CrashReporter& self = instance();
    if (entered.exchange(true) || !self.m_dsn) {
        std::abort();
    }
    (void)self.keep(std::current_exception(), QStringLiteral("terminating"));
    std::abort();
}

void CrashReporter::send(const QByteArray& envelope) {
    if (!m_dsn || m_network == nullptr) {
        return;
    }
    if (m_blockedUntil.isValid() && QDateTime::currentDateTimeUtc() < m_blockedUntil) {
        diagnostic(QStringLiteral("the server asked for a pause; report dropped"));
        return;
    }
    const SentryDsn dsn = *m_dsn;
    const QString client = QStringLiteral("dormelo-decoder-tool/%1").arg(sdkVersion());
    QNetworkAccessManager* network = m_network;
    auto post = [network, dsn, client, envelope] {
        QNetworkRequest request(dsn.envelopeUrl);
        request.setTransferTimeout(sendTimeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-sentry-envelope"));
        request.setHeader(QNetworkRequest::UserAgentHeader, client);
        request.setRawHeader("X-Sentry-Auth", dsn.authHeader(client));
        QNetworkReply* reply = network->post(request, envelope);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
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
            reply->deleteLater();
        });
    };
    // Reports from worker threads are handed to the thread that owns the network access.
    if (QThread::currentThread() == network->thread()) {
        post();
    } else {
        QMetaObject::invokeMethod(network, post, Qt::QueuedConnection);
    }
}

void CrashReporter::sendPendingReports() {
    QDirIterator files(m_pendingFolder, {QStringLiteral("*.envelope")}, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            send(file.readAll());
        }
        // Sent once, then dropped: reports are never retried.
        file.close();
        QFile::remove(path);
    }
}

} // namespace dormelo
