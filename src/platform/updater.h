// Checks the appcast update feed once per start and, when the feed offers a newer version, shows
// a German dialog whose button opens the release notes or download page in the browser. The tool
// never downloads or runs an update itself: the physician installs it by hand.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <functional>
#include <optional>

namespace dormelo {

struct AppcastItem {
    QString title;
    QString version;        // machine version, compared with the running one
    QString displayVersion; // shown to the user; the machine version when the feed gives none
    QUrl releaseNotesLink;
    QUrl downloadUrl;
    QUrl webLink;
    bool critical = false;

    // The page the dialog's button opens: release notes first, then the product page, then the
    // download itself; only web addresses qualify.
    [[nodiscard]] QUrl pageToOpen() const;

    bool operator==(const AppcastItem&) const = default;
};

// What the feed is compared against: the running version and the machine it runs on.
struct UpdateHost {
    QString currentVersion;
    // "windows-x64", "windows-x86" or "windows-arm64": the enclosure flavour this build runs.
    QString architecture = QStringLiteral("windows-x64");
    // Windows version for <sparkle:minimumSystemVersion>; null skips that check.
    QVersionNumber systemVersion;
};

// Sparkle's standard version order as the Windows updater applies it: <0, 0 or >0.
[[nodiscard]] int compareVersions(const QString& a, const QString& b);

// The item to offer, or none when nothing in the feed is newer. Throws FormatException when the
// feed is not well-formed XML.
[[nodiscard]] std::optional<AppcastItem> chooseUpdate(const QByteArray& feed, const UpdateHost& host);

class Updater {
public:
    using OfferHandler = std::function<void(const AppcastItem&)>;

    static Updater& instance();

    QCoro::Task<void> setFeedUrl(QUrl url);
    // Reads the feed and offers a newer version; every failure is silent.
    QCoro::Task<void> checkForUpdatesInBackground();

    // The running version; by default the build's version up to any "+build" suffix.
    void setCurrentVersion(QString version) { m_host.currentVersion = std::move(version); }
    // Replaces the dialog, so a test can see what would be offered.
    void setOfferHandler(OfferHandler handler) { m_offer = std::move(handler); }

    // The German dialog shown for an available update.
    static void showUpdateDialog(const AppcastItem& item);

private:
    Updater();

    QUrl m_feedUrl;
    UpdateHost m_host;
    OfferHandler m_offer;
};

} // namespace dormelo
