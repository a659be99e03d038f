// Page rules of the handout layout, shown with blocks sized to force each case.
#include "handout/handout_layout.h"
#include "handout/pdf_tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dormelo;
using namespace dormelo::handout;
using namespace dormelo::test;

constexpr qreal topMarginPoints = 56.69;

HandoutTextStyle bodyStyle() {
    static const HandoutTextStyle style{loadFont(QStringLiteral("assets/LibreBaskerville-Regular.ttf")),
                                        loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf")), 11.0};
    return style;
}

BlockPtr line(const QString& text) {
    return paragraph({TextRun{text, bodyStyle(), {}}});
}

// A section of the given height in points, give or take its one line of text.
BlockPtr section(const QString& text, qreal points) {
    return column({line(text), gap(points)});
}

// Top of the first word on a page, in points from the top edge.
qreal firstWordTop(const QString& pdfPath, int page) {
    const ToolResult result =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), pdfPath, QStringLiteral("-")});
    const auto match = QRegularExpression(QStringLiteral("<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\""))
                           .match(QString::fromUtf8(result.out));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

class HandoutLayout : public ::testing::Test {
protected:
    QString write(const std::vector<BlockPtr>& blocks) {
        return writeFile(m_dir.filePath(QStringLiteral("layout.pdf")), writePdf(blocks));
    }

    QTemporaryDir m_dir;
};

TEST_F(HandoutLayout, ABlockThatDoesNotFitStartsTheNextPageWhole) {
    const QString pdf = write({
        section(QStringLiteral("Erster Block"), 300),
        gap(20),
        column({line(QStringLiteral("Zweiter Block Anfang")), gap(400),
                line(QStringLiteral("Zweiter Block Ende"))}),
        gap(20),
        line(QStringLiteral("Dritter Block")),
    });
    ASSERT_EQ(pageCount(pdf), 2);
    EXPECT_EQ(pageText(pdf, 1), QStringLiteral("Erster Block"));
    EXPECT_EQ(pageText(pdf, 2), QStringLiteral("Zweiter Block Anfang Zweiter Block Ende Dritter Block"));
    EXPECT_NEAR(firstWordTop(pdf, 2), topMarginPoints, 6);
}

TEST_F(HandoutLayout, AGapAtAPageBreakIsDropped) {
    // 700 pt and a line fill the 728 pt of a page so that the next gap no longer fits.
    const QString pdf =
        write({section(QStringLiteral("Erster Block"), 700), gap(20), line(QStringLiteral("Zweiter"))});
    ASSERT_EQ(pageCount(pdf), 2);
    EXPECT_EQ(pageText(pdf, 2), QStringLiteral("Zweiter"));
    EXPECT_NEAR(firstWordTop(pdf, 2), topMarginPoints, 6);
}

TEST_F(HandoutLayout, TwentyPagesAtMost) {
    std::vector<BlockPtr> blocks;
    for (int page = 1; page <= maxPages; ++page) {
        blocks.push_back(section(QStringLiteral("Seite %1").arg(page), 500));
    }
    const QString pdf = write(blocks);
    EXPECT_EQ(pageCount(pdf), maxPages);
    EXPECT_EQ(pageText(pdf, maxPages), QStringLiteral("Seite 20"));

    blocks.push_back(section(QStringLiteral("Seite 21"), 500));
    EXPECT_THROW((void)writePdf(blocks), HandoutException);
}

TEST_F(HandoutLayout, ABlockTallerThanAPageFails) {
    EXPECT_THROW((void)writePdf({line(QStringLiteral("davor")), section(QStringLiteral("zu hoch"), 800)}),
                 HandoutException);
}

TEST_F(HandoutLayout, RowsShareTheWidthByWeightAndWrapTheirText) {
    // Two thirds of 481.9 pt is too narrow for this sentence on one line; the full width is not.
    const QString sentence =
        QStringLiteral("Dieser Satz ist gerade so lang, dass er nicht in zwei Drittel passt.");
    const QString pdf = write({row({{2, line(sentence)}, {1, empty()}}), gap(20), line(sentence)});
    const ToolResult text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_NE(lines[0].trimmed(), sentence);
    EXPECT_EQ(normalised(lines[0] + QLatin1Char(' ') + lines[1]), sentence);
    EXPECT_EQ(lines[2].trimmed(), sentence);
}

} // namespace
