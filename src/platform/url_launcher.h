// Opens web addresses in the default browser, and a file the tool saved in its default program. The
// legal pages of the login form and the menu and the saved spreadsheet go through it, so that tests
// can script it instead of starting a browser or a spreadsheet program.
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
    // Opens an existing local file in its default program, or a folder in the file manager; false
    // for anything else, or when that failed.
    virtual bool openLocalFile(const QUrl& url) = 0;

    // The launcher the pages use; the desktop one unless a test put another in its place.
    [[nodiscard]] static std::shared_ptr<UrlLauncher> instance();
    static void setInstance(std::shared_ptr<UrlLauncher> launcher);
};

// QDesktopServices. Only absolute http(s) addresses count as web pages; anything else (a file,
// a custom scheme) is refused by launch instead of being handed to whatever program claims it.
// Files go only through openLocalFile, which takes nothing but a file that exists.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    bool launch(const QUrl& url) override;
    bool openLocalFile(const QUrl& url) override;

    [[nodiscard]] static bool isWebAddress(const QUrl& url);
};

} // namespace dormelo
