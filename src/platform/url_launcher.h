// Opens web addresses in the default browser. The legal pages of the login form and the menu go
// through it, so that tests can script it instead of starting a browser.
#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <memory>

namespace dormelo {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Whether the address can be opened at all.
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    // Hands the address to the browser and returns at once; false when that failed.
    virtual bool launch(const QUrl& url) = 0;

    // The launcher the pages use; the desktop one unless a test put another in its place.
    [[nodiscard]] static std::shared_ptr<UrlLauncher> instance();
    static void setInstance(std::shared_ptr<UrlLauncher> launcher);
};

// QDesktopServices. Only absolute http(s) addresses count as web pages; anything else (a file,
// a custom scheme) is refused instead of being handed to whatever program claims it.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    bool launch(const QUrl& url) override;

    [[nodiscard]] static bool isWebAddress(const QUrl& url);
};

} // namespace dormelo
