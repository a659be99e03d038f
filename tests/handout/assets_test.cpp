// Linking dormelo_assets alone must make the asset store readable.
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Opens the delivered fonts, licence text and logo through Qt's ":/" resource paths, then decodes
// the logo to check its transparency, width and visible content.
TEST(Assets, EveryDeliveredFileIsReadableByItsKey) {
    for (const char* key : {"assets/LibreBaskerville-Regular.ttf", "assets/LibreBaskerville-Bold.ttf",
                            "assets/OFL.txt", "assets/logo_with_text_transparent.png"}) {
        QFile file(QStringLiteral(":/") + QLatin1String(key));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << key;
        EXPECT_GT(file.size(), 1000) << key;
    }
}

TEST(Assets, LogoIsATransparentPngSharpEnoughFor300PointsAt300Dpi) {
    QImage logo;
    ASSERT_TRUE(logo.load(QStringLiteral(":/assets/logo_with_text_transparent.png"), "PNG"));
    EXPECT_TRUE(logo.hasAlphaChannel());
    // A point is 1/72 inch, so 300 points at 300 dpi need 300 / 72 * 300 = 1250 pixels.
    EXPECT_GE(logo.width(), 1250);
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(logo.width() - 1, logo.height() - 1)), 0);
    // Something is drawn: the middle row crosses the mark.
    bool opaque = false;
    // Stops at the first fully opaque pixel.
    for (int x = 0; x < logo.width() && !opaque; ++x) {
        opaque = qAlpha(logo.pixel(x, logo.height() / 2)) == 255;
    }
    EXPECT_TRUE(opaque);
}

} // namespace
