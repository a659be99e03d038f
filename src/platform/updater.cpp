/*
 * Fetches an update feed, picks the newest entry that fits this machine and is newer than the
 * running version, and offers it in a dialog. The check downloads the XML, reads its first channel
 * into raw items, drops or completes each one against the host data, sorts the rest by version and
 * passes the winner to the stored offer callback. The feed address has to be set before a check,
 * which otherwise returns without a request. Parsing reports a broken feed by throwing, and the
 * check swallows that, so a failure shows as no offer. The dialog only opens a web page; nothing
 * is downloaded or installed here.
 */
#include "platform/updater.h"

#include "core/build_settings_qt.h"
#include "core/errors.h"

#include <QApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QSysInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dormelo {
namespace {

// Compared as plain text with the namespace of each element and never fetched, so it has to match
// the feed's declaration character for character.
const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
constexpr int feedTimeoutMs = 30000;

// When two versions differ in kind at the same position, compareVersions ranks number above period
// above string.
enum class PartKind { number, period, string };

// Everything but ASCII digits and the period counts as string, including '-', '+' and each byte of
// a multi-byte UTF-8 character.
PartKind classify(char c) {
    if (c == '.') {
        return PartKind::period;
    }
    if (c >= '0' && c <= '9') {
        return PartKind::number;
    }
    return PartKind::string;
}

// Runs of one kind; every period is a part of its own.
std::vector<std::string> splitVersion(const std::string& version) {
    std::vector<std::string> parts;
    for (const char c : version) {
        const PartKind kind = classify(c);
        // "10.0b2" becomes "10", ".", "0", "b", "2". Testing for an empty list first keeps back()
        // valid, and since no part is ever created empty, front() is valid here and in
        // compareVersions.
        if (parts.empty() || kind == PartKind::period || classify(parts.back().front()) != kind) {
            parts.emplace_back(1, c);
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

// Guards both the feed request and the page given to the browser, so other schemes such as file:
// and addresses without a host are turned down.
bool isWebUrl(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
}

struct Enclosure {
    QUrl url;
    QString os;
    QString version;
    QString displayVersion;
};

// An item as the feed states it, before the host is known: usableItem later merges one enclosure
// into the item and tests the minimum system version.
struct ParsedItem {
    AppcastItem item;
    std::vector<Enclosure> enclosures;
    QString minimumSystemVersion;
};

// Picks the enclosure for this build: exact architecture, then plain "windows", then one
// without an OS. None fits: the item is not for us.
std::optional<Enclosure> bestEnclosure(const std::vector<Enclosure>& enclosures,
                                       const QString& architecture) {
    // The preference is the outer loop, so feed order matters only between enclosures with the
    // same OS. With "windows" listed before "windows-x64", an x64 build still gets the second one.
    for (const QString& wanted : {architecture, QStringLiteral("windows"), QString()}) {
        for (const Enclosure& e : enclosures) {
            if (e.os == wanted) {
                return e;
            }
        }
    }
    return std::nullopt;
}

// Reads up to and including the matching end tag. Callers that count depth must therefore not
// count this element.
QString readText(QXmlStreamReader& reader) {
    return reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// Expects the reader on the start tag of <item> and leaves it on the matching end tag. On
// malformed XML the loop stops early with a partial item, which readFirstChannel then discards by
// throwing.
ParsedItem readItem(QXmlStreamReader& reader) {
    ParsedItem parsed;
    // Counts open elements, with <item> itself as the first. Branches that consume their whole
    // element leave it alone; those that only see the start tag add one, which the end tag takes
    // off again. Mixing these up would end the item too early or run on into the next one.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const bool sparkle = reader.namespaceUri() == sparkleNamespace;
        const bool plain = reader.namespaceUri().isEmpty();
        const QStringView name = reader.name();
        // Tested before the depth check, so the mark also counts when it is nested inside another
        // element that is being walked through.
        if (sparkle && name == QLatin1String("criticalUpdate")) {
            parsed.item.critical = true;
            reader.skipCurrentElement();
        } else if (depth > 1) {
            // Only direct children of <item> describe it.
            ++depth;
        } else if (plain && name == QLatin1String("title")) {
            parsed.item.title = readText(reader);
        } else if (plain && name == QLatin1String("link")) {
            parsed.item.webLink = QUrl(readText(reader));
        } else if (sparkle && name == QLatin1String("version")) {
            parsed.item.version = readText(reader);
        } else if (sparkle && name == QLatin1String("shortVersionString")) {
            parsed.item.displayVersion = readText(reader);
        } else if (sparkle && name == QLatin1String("releaseNotesLink")) {
            // The text is read even if it is then dropped, because reading consumes the element
            // and keeps depth right. The first non-empty link wins.
            const QString link = readText(reader);
            if (parsed.item.releaseNotesLink.isEmpty()) {
                parsed.item.releaseNotesLink = QUrl(link);
            }
        } else if (sparkle && name == QLatin1String("minimumSystemVersion")) {
            parsed.minimumSystemVersion = readText(reader);
        } else if (plain && name == QLatin1String("enclosure")) {
            // Only the attributes matter. The element stays open, so its end tag is counted like
            // that of an unknown element.
            const QXmlStreamAttributes attributes = reader.attributes();
            parsed.enclosures.push_back(
                {QUrl(attributes.value(QString(), QStringLiteral("url")).toString()),
                 attributes.value(sparkleNamespace, QStringLiteral("os")).toString(),
                 attributes.value(sparkleNamespace, QStringLiteral("version")).toString(),
                 attributes.value(sparkleNamespace, QStringLiteral("shortVersionString")).toString()});
            ++depth;
        } else {
            ++depth;
        }
    }
    return parsed;
}

std::vector<ParsedItem> readFirstChannel(const QByteArray& feed) {
    QXmlStreamReader reader(feed);
    std::vector<ParsedItem> items;
    bool sawChannel = false;
    bool inChannel = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.namespaceUri().isEmpty()) {
            if (!sawChannel && reader.name() == QLatin1String("channel")) {
                // sawChannel is never reset, so a second channel is passed over, while inChannel
                // ends with the first one.
                sawChannel = inChannel = true;
            } else if (inChannel && reader.name() == QLatin1String("item")) {
                items.push_back(readItem(reader));
            }
        } else if (token == QXmlStreamReader::EndElement && inChannel &&
                   reader.name() == QLatin1String("channel")) {
            inChannel = false;
        }
    }
    // Checked only after the whole document was read: a feed cut off halfway yields no items at
    // all, not the ones before the break.
    if (reader.hasError()) {
        throw FormatException("update feed is not well-formed: " + reader.errorString().toStdString());
    }
    if (!sawChannel) {
        throw FormatException("update feed has no channel");
    }
    return items;
}

std::optional<AppcastItem> usableItem(ParsedItem parsed, const UpdateHost& host) {
    AppcastItem item = parsed.item;
    // An item without enclosures skips this and can still be offered through its web link. One
    // with enclosures of which none fits is dropped, even if it has a link.
    if (!parsed.enclosures.empty()) {
        const std::optional<Enclosure> enclosure = bestEnclosure(parsed.enclosures, host.architecture);
        if (!enclosure) {
            return std::nullopt;
        }
        item.downloadUrl = enclosure->url;
        // The enclosure's version overrides the item's, whereas its display version below only
        // fills a gap.
        if (!enclosure->version.isEmpty()) {
            item.version = enclosure->version;
        }
        if (item.displayVersion.isEmpty()) {
            item.displayVersion = enclosure->displayVersion;
        }
    }
    if (item.version.isEmpty() || (item.downloadUrl.isEmpty() && item.webLink.isEmpty())) {
        return std::nullopt;
    }
    if (!parsed.minimumSystemVersion.isEmpty() && !host.systemVersion.isNull()) {
        // "10.0-22000" is accepted for "10.0.22000".
        QString minimum = parsed.minimumSystemVersion;
        minimum.replace(QLatin1Char('-'), QLatin1Char('.'));
        // A minimum of 10.0.22000 rules out a host on 10.0.19045. Text that is no version parses
        // to a null number, which is not greater than the host's, so the item stays.
        if (QVersionNumber::fromString(minimum) > host.systemVersion) {
            return std::nullopt;
        }
    }
    if (item.displayVersion.isEmpty()) {
        item.displayVersion = item.version;
    }
    return item;
}

QString runningVersion() {
    const std::string_view text = build::versionText;
    // "1.4.0+abc" gives "1.4.0". Without a '+', find returns npos and substr keeps the whole text.
    return QString::fromUtf8(text.substr(0, text.find('+')));
}

QString buildArchitecture() {
    // The architecture the program was built for, not that of the machine: an x64 build running
    // emulated on ARM keeps asking for x64.
    const QString cpu = QSysInfo::buildCpuArchitecture();
    if (cpu == QLatin1String("arm64")) {
        return QStringLiteral("windows-arm64");
    }
    if (cpu == QLatin1String("i386")) {
        return QStringLiteral("windows-x86");
    }
    return QStringLiteral("windows-x64");
}

QVersionNumber windowsVersion() {
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.type() != QOperatingSystemVersion::Windows) {
        // A null version makes usableItem skip the minimum system check.
        return {};
    }
    // Qt reports an unknown micro version as -1, which is raised to 0 here.
    return QVersionNumber(os.majorVersion(), os.minorVersion(), std::max(0, os.microVersion()));
}

} // namespace

QUrl AppcastItem::pageToOpen() const {
    // The first web address wins: release notes, then the item's link, then the download. With
    // none, the empty URL tells the dialog to leave out its browser button.
    for (const QUrl& candidate : {releaseNotesLink, webLink, downloadUrl}) {
        if (isWebUrl(candidate)) {
            return candidate;
        }
    }
    return {};
}

// Returns 1 when a is newer, -1 when b is, 0 when they rank equal. The first differing part
// decides; only if all common parts agree does length count.
int compareVersions(const QString& a, const QString& b) {
    const std::vector<std::string> partsA = splitVersion(a.toStdString());
    const std::vector<std::string> partsB = splitVersion(b.toStdString());
    const std::size_t common = std::min(partsA.size(), partsB.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::string& partA = partsA[i];
        const std::string& partB = partsB[i];
        const PartKind kindA = classify(partA.front());
        const PartKind kindB = classify(partB.front());
        if (kindA == kindB) {
            if (kindA == PartKind::string) {
                const int result = partA.compare(partB);
                if (result != 0) {
                    return result < 0 ? -1 : 1;
                }
            } else if (kindA == PartKind::number) {
                // Numbers compare by value, so "1.10" is newer than "1.9" and "1.05" equals "1.5".
                // Eighteen digits always fit a long long, so std::stoll cannot throw for range.
                const long long numberA = std::stoll(partA.substr(0, 18));
                const long long numberB = std::stoll(partB.substr(0, 18));
                if (numberA != numberB) {
                    return numberA < numberB ? -1 : 1;
                }
            }
        } else if (kindA != PartKind::string && kindB == PartKind::string) {
            // "1.0" against "1.rc" is decided at the third part: "0" beats "rc".
            return 1;
        } else if (kindA == PartKind::string) {
            return -1;
        } else {
            // Number against period: the number wins.
            return kindA == PartKind::number ? 1 : -1;
        }
    }
    if (partsA.size() == partsB.size()) {
        return 0;
    }
    const bool aLonger = partsA.size() > partsB.size();
    const std::string& extra = aLonger ? partsA[common] : partsB[common];
    // "1.5b3" is older than "1.5", but "1.5.1" is newer.
    const bool longerIsNewer = classify(extra.front()) != PartKind::string;
    // For "1.5b3" against "1.5" the extra part is "b": a is longer but longer is not newer, giving
    // -1. Swapped, both flags are false and the result is 1.
    return (aLonger == longerIsNewer) ? 1 : -1;
}

// Throws FormatException when the feed cannot be read; no value means that nothing newer fits.
std::optional<AppcastItem> chooseUpdate(const QByteArray& feed, const UpdateHost& host) {
    std::vector<AppcastItem> candidates;
    for (ParsedItem& parsed : readFirstChannel(feed)) {
        if (std::optional<AppcastItem> item = usableItem(std::move(parsed), host)) {
            candidates.push_back(std::move(*item));
        }
    }
    // Highest version first; on equal versions the earlier item wins.
    std::stable_sort(candidates.begin(), candidates.end(), [](const AppcastItem& x, const AppcastItem& y) {
        return compareVersions(x.version, y.version) > 0;
    });
    // An equal version is no update, and an older one is never offered as a downgrade.
    if (candidates.empty() || compareVersions(host.currentVersion, candidates.front().version) >= 0) {
        return std::nullopt;
    }
    return candidates.front();
}

Updater::Updater()
    : m_host{runningVersion(), buildArchitecture(), windowsVersion()}
    , m_offer(&Updater::showUpdateDialog) {}

// Built on the first call, which is when the version, architecture and system are read.
Updater& Updater::instance() {
    static Updater updater;
    return updater;
}

QCoro::Task<void> Updater::setFeedUrl(QUrl url) {
    m_feedUrl = std::move(url);
    co_return;
}

QCoro::Task<void> Updater::checkForUpdatesInBackground() {
    if (!isWebUrl(m_feedUrl)) {
        co_return;
    }
    try {
        QNetworkAccessManager network;
        QNetworkRequest request(m_feedUrl);
        // Aborts the reply when no bytes arrive for this long; it then finishes with an error and
        // the check ends without an offer.
        request.setTransferTimeout(feedTimeoutMs);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setRawHeader("Pragma", "no-cache");
        request.setHeader(
            QNetworkRequest::UserAgentHeader,
            QStringLiteral("%1/%2").arg(build::text(build::productName), m_host.currentVersion));
        // Declared after the manager so that it is destroyed first. The manager is the reply's
        // parent and would otherwise delete it before the unique_ptr does so again.
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // Hands control back to the event loop until the reply finishes; the locals above live on
        // in the coroutine frame.
        co_await reply.get();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status >= 400) {
            co_return;
        }
        const std::optional<AppcastItem> item = chooseUpdate(reply->readAll(), m_host);
        if (item && m_offer) {
            m_offer(*item);
        }
    } catch (...) {
        // The check must never disturb the tool; a broken feed just means no offer this time.
    }
}

void Updater::showUpdateDialog(const AppcastItem& item) {
    // Widgets need a QApplication; with only a QCoreApplication, or none, creating the box would
    // abort the program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const QUrl page = item.pageToOpen();
    auto* box = new QMessageBox(QMessageBox::Information, build::text(build::productName),
                                QStringLiteral("Eine neue Version ist verfügbar"));
    // The box has no parent and outlives this function, so closing it is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // One arg call with three values fills all places in a single pass, so a "%2" inside the
    // feed's version text is not replaced in turn.
    box->setInformativeText(QStringLiteral("Version %1 des %2 steht zum Herunterladen bereit. "
                                           "Sie verwenden derzeit Version %3.")
                                .arg(item.displayVersion, build::text(build::productName),
                                     Updater::instance().m_host.currentVersion));
    QPushButton* later = box->addButton(QStringLiteral("Später"), QMessageBox::RejectRole);
    if (page.isValid()) {
        QPushButton* open = box->addButton(QStringLiteral("Im Browser öffnen"), QMessageBox::AcceptRole);
        box->setDefaultButton(open);
        // The page is captured by value because the click comes after this function has returned.
        QObject::connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
    } else {
        box->setDefaultButton(later);
    }
    // Returns at once, unlike exec(), so no nested event loop runs inside the check.
    box->open();
}

} // namespace dormelo
