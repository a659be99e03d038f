// The QR raster: version choice, module size, quiet zone, and a scanner reading the final PNG.
#include "handout/handout_repository.h"
#include "handout/qr_image.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dormelo;
using namespace dormelo::handout;

// Expected drawing for one input. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct VersionCase {
    const char* name;
    QByteArray data;
    int modules;
    int moduleSize;
};

class QrVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(QrVersion, SmallestVersionDrawnWithAQuietZone) {
    const VersionCase& c = GetParam();
    const QrCanvas canvas = drawQrCanvas(c.data);
    EXPECT_EQ(canvas.modules, c.modules);
    EXPECT_EQ(canvas.moduleSize, c.moduleSize);
    // One module of margin is added at both ends: 25 modules of 6 pixels give (25 + 2) * 6 = 162
    // pixels a side.
    const int side = (c.modules + 2) * c.moduleSize;
    ASSERT_EQ(canvas.image.size(), QSize(side, side));

    const int s = c.moduleSize;
    // Walks the outermost and innermost pixel line of each of the four margins, so a symbol
    // shifted or enlarged by one pixel is noticed at its edge.
    for (int i = 0; i < side; ++i) {
        // The quiet zone, one module wide, is white on every side.
        for (const QPoint p : {QPoint(i, 0), QPoint(i, s - 1), QPoint(0, i), QPoint(side - 1, i),
                               QPoint(i, side - s), QPoint(side - s, i)}) {
            ASSERT_EQ(canvas.image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
        }
    }
    // The finder pattern's corner module is dark and fills exactly its s x s square.
    EXPECT_EQ(canvas.image.pixel(s, s), qRgb(0, 0, 0));
    // The first and last pixel of the same module are compared, so a module drawn one pixel too
    // small fails here.
    EXPECT_EQ(canvas.image.pixel(2 * s - 1, 2 * s - 1), qRgb(0, 0, 0));
    // Its inner light ring starts at module (1, 1).
    EXPECT_EQ(canvas.image.pixel(2 * s, 2 * s), qRgb(255, 255, 255));
}

// A symbol of version v has 17 + 4v modules a side: 21 for version 1, 25 for version 2 and 177 for
// version 40. The pairs of 17 and 18 bytes sit on both sides of the first step. The sides come to
// 161, 162 and 358 pixels.
INSTANTIATE_TEST_SUITE_P(Cases, QrVersion,
                         ::testing::Values(VersionCase{"oneByteVersion1", "x", 21, 7},
                                           VersionCase{"accountIdOf15CharactersVersion2",
                                                       R"({"id":"k3j8sd7f6g5h4j2"})", 25, 6},
                                           VersionCase{"fullVersion1", QByteArray(17, 'a'), 21, 7},
                                           VersionCase{"oneByteOverVersion1", QByteArray(18, 'a'), 25, 6},
                                           VersionCase{"fullVersion40", QByteArray(2953, 'a'), 177, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QrImage, AccountIdOf15CharactersIsA162PixelCanvasScaledTo120) {
    const QByteArray data = R"({"id":"k3j8sd7f6g5h4j2"})";
    // Guards the premise of the test: 24 bytes exceed the 17 of version 1, so version 2 is drawn.
    ASSERT_EQ(data.size(), 24);
    const QrCanvas canvas = drawQrCanvas(data);
    EXPECT_EQ(canvas.image.width(), 162);

    QImage png;
    ASSERT_TRUE(png.loadFromData(qrCodePng(QString::fromUtf8(data)), "PNG"));
    ASSERT_EQ(png.size(), QSize(120, 120));
    // Nearest-neighbour sampling keeps pure black and white.
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            // The mask drops the alpha byte, so that only the colour is compared.
            const QRgb p = png.pixel(x, y) & 0xffffff;
            ASSERT_TRUE(p == 0 || p == 0xffffff) << x << "," << y;
        }
    }

    // Scaling from 162 to 120 leaves about 4.4 pixels for a module of 6, so modules come out
    // unevenly wide. The scan shows that the code stays readable all the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(png.save(path));
    QProcess zbar;
    // With --raw the scanner prints the content without the symbol type in front; the trim below
    // takes off the line end.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    EXPECT_EQ(zbar.readAllStandardOutput().trimmed(), data);
}

// One byte more than the fullVersion40 case, which still fits.
TEST(QrImage, DataBeyondVersion40Fails) {
    EXPECT_THROW((void)drawQrCanvas(QByteArray(2954, 'a')), HandoutException);
}

} // namespace
