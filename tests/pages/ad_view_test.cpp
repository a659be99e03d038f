/*
 * Shows the Advertisement component in a QML harness over a signed-in account and compares what is
 * drawn with the sponsor stored in the backend. Data arrives in two stages, first the view model's
 * kind and then its image status, and the test waits for each before it measures anything. Without
 * a sponsor the banner must shrink to nothing. The whole table runs once per colour scheme.
 */
#include "pages/decrypt_workflow/state/ad_view_model.h"
#include "repositories/ad_repository.h"
#include "support/account_fixture.h"
#include "support/qml_harness.h"
#include "support/wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::waitUntil;

// The parameter is handed to the harness: true selects the dark scheme, false the light one.
class AdViewTest : public ::testing::TestWithParam<bool> {};

TEST_P(AdViewTest, TheBannerShowsTheSponsorAtMost200HighOrNothing) {
    const struct {
        const char* name;
        std::optional<QSize> sponsorImage;
        QSize shown; // empty: no banner
    } cases[] = {
        {"sponsor-600", QSize(900, 600), QSize(300, 200)},
        {"sponsor-150", QSize(120, 150), QSize(120, 150)},
        {"no-sponsor", std::nullopt, QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AccountFixture account;
        account.signedInAccount();
        QTemporaryDir dir;
        if (c.sponsorImage) {
            QImage image(*c.sponsorImage, QImage::Format_RGB32);
            image.fill(QColor("#E0A030"));
            const QString path = dir.filePath("werbung.png");
            ASSERT_TRUE(image.save(path));
            account.backend.sponsor(account.email, path);
        }
        // The registry gets a repository on the fixture's own connection, so the component sees
        // the sponsor stored above.
        auto registry =
            account.registry(std::make_shared<AdRepository>(account.api, account.clientRepository));
        test::QmlHarness h(*registry, GetParam());
        QQuickItem* banner = h.load("Advertisement", {}, QSize(500, 320));
        ASSERT_NE(banner, nullptr);
        auto* viewModel = banner->findChild<AdViewModel*>("adViewModel");
        ASSERT_NE(viewModel, nullptr);
        // Loading runs on the event loop; checks made before the kind leaves Initial would see a
        // banner that has not been filled yet.
        ASSERT_TRUE(waitUntil([&] { return viewModel->kind() != AdViewModel::Initial; }));

        // QSize() counts as empty, which marks the case without a sponsor.
        if (c.shown.isEmpty()) {
            EXPECT_EQ(viewModel->kind(), AdViewModel::NotFound);
            EXPECT_EQ(viewModel->imageStatus(), AdViewModel::NoImage) << "no image was asked for";
            EXPECT_FALSE(h.isShown("adLabel"));
            // The implicit size is what a surrounding layout goes by, so at zero the banner takes
            // up no room there.
            EXPECT_EQ(banner->implicitWidth(), 0);
            EXPECT_EQ(banner->implicitHeight(), 0);
        } else {
            EXPECT_EQ(h.text("adLabel"), "mit Unterstützung von:");
            // The label is there once the advertisement is known, but the picture is fetched
            // afterwards and needs a wait of its own.
            ASSERT_TRUE(waitUntil([&] { return viewModel->imageStatus() == AdViewModel::ImageReady; }));
            QQuickItem* image = h.item("adImage");
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(QSizeF(image->width(), image->height()), QSizeF(c.shown));
            // Both start at the same left edge, measured in scene coordinates so that differing
            // parents do not matter.
            EXPECT_EQ(image->mapToScene({0, 0}).x(), h.item("adLabel")->mapToScene({0, 0}).x());
            // Second line: below the label, once the column has laid out the arrived image.
            EXPECT_TRUE(waitUntil([&] {
                return image->mapToScene({0, 0}).y() >= h.item("adLabel")->height();
            }));
        }
        h.screenshot(QString("advertisement-") + c.name);
    }
}

// The suffix keeps the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(LightAndDark, AdViewTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace dormelo
