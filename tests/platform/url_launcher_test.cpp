// Which addresses the desktop launcher hands to the browser, and the launcher the pages share.
#include "platform/url_launcher.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

// An address needs a host and the scheme http or https, in upper or lower case: HTTP passes
// because QUrl lowers the scheme, while a bare https names no host.
TEST(DesktopUrlLauncher, OpensOnlyWebAddresses) {
    struct Row {
        const char* url;
        bool web;
    };
    const Row rows[] = {
        {"https://halvren.example/dormelo/terms/terms_and_conditions/", true},
        {"HTTP://halvren.example/", true},
        {"file:///etc/passwd", false},
        {"mailto:praxis@example.org", false},
        {"javascript:alert(1)", false},
        {"/dormelo/terms/", false},
        {"https://", false},
        {"", false},
    };
    DesktopUrlLauncher launcher;
    for (const Row& row : rows) {
        const QUrl url(QString::fromLatin1(row.url));
        EXPECT_EQ(test::runTask(launcher.canLaunch(url)), row.web) << row.url;
        // launch is tried just for refused addresses, as a web address would open a real browser
        // during the test.
        if (!row.web) {
            EXPECT_FALSE(launcher.launch(url)) << row.url;
        }
    }
}

// Only the file the tool saved, never an address or a file that is not there.
TEST(DesktopUrlLauncher, OpensNoLocalFileThatIsNotThere) {
    DesktopUrlLauncher launcher;
    for (const QUrl& url :
         {QUrl(QStringLiteral("https://halvren.example/")), QUrl(QStringLiteral("mailto:praxis@example.org")),
          QUrl::fromLocalFile(QStringLiteral("/nicht/vorhanden/Bericht.xlsx")), QUrl()}) {
        EXPECT_FALSE(launcher.openLocalFile(url)) << url.toString().toStdString();
    }
}

// Setting null brings the desktop launcher back instead of leaving none. The type is checked at
// the start and at the end, because the instance is shared by the whole process and a recorder
// left in place would reach later tests.
TEST(UrlLauncher, InstanceCanBeReplacedAndRestored) {
    ASSERT_NE(dynamic_cast<DesktopUrlLauncher*>(UrlLauncher::instance().get()), nullptr);
    auto recording = std::make_shared<RecordingUrlLauncher>();
    UrlLauncher::setInstance(recording);
    EXPECT_EQ(UrlLauncher::instance(), recording);
    UrlLauncher::setInstance(nullptr);
    EXPECT_NE(dynamic_cast<DesktopUrlLauncher*>(UrlLauncher::instance().get()), nullptr);
}

} // namespace
} // namespace dormelo
