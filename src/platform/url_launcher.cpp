/*
 * Keeps one process-wide launcher that setInstance can swap, and lets the desktop launcher pass a
 * URL to QDesktopServices only once it has been checked. Web addresses go through isWebAddress in
 * both canLaunch and launch, while files take the separate route of openLocalFile.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace dormelo {

namespace {

std::shared_ptr<UrlLauncher>& current() {
    static std::shared_ptr<UrlLauncher> launcher = std::make_shared<DesktopUrlLauncher>();
    return launcher;
}

} // namespace

std::shared_ptr<UrlLauncher> UrlLauncher::instance() {
    return current();
}

void UrlLauncher::setInstance(std::shared_ptr<UrlLauncher> launcher) {
    // Null brings a desktop launcher back, so current() is not left empty.
    current() = launcher ? std::move(launcher) : std::make_shared<DesktopUrlLauncher>();
}

bool DesktopUrlLauncher::isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url) {
    co_return isWebAddress(url);
}

bool DesktopUrlLauncher::launch(const QUrl& url) {
    return isWebAddress(url) && QDesktopServices::openUrl(url);
}

bool DesktopUrlLauncher::openLocalFile(const QUrl& url) {
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile()) && QDesktopServices::openUrl(url);
}

} // namespace dormelo
