/*
 * Measures and draws a tree of blocks and spreads the top-level ones over PDF pages. Each block
 * answers height for a given width and draws itself at that same width, so what was measured is
 * what gets painted; containers pass both calls down to their children. writePdf first measures
 * and places the whole list, then starts the painter and draws from the recorded placements.
 * Lengths given in points are multiplied by unitsPerPoint, and everything else is in device units
 * of the PDF writer.
 */
#include "handout/handout_layout.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <numeric>

namespace dormelo::handout {

namespace {

// Fine enough that glyph advances need no rounding; drawing works in these units.
constexpr int resolutionDpi = 1200;
// Leaves 170 by 257 mm of an A4 page, about 482 by 728 points, for content.
constexpr qreal marginMillimetres = 20.0;

// Stacks its children at full width. It is not a gap itself, even if it holds only gaps, so
// writePdf never drops it at a page top, and it is never split across pages when it stands in the
// top-level list.
class ColumnBlock final : public Block {
public:
    explicit ColumnBlock(std::vector<BlockPtr> children)
        : m_children(std::move(children)) {}

    qreal height(const LayoutContext& context, qreal width) const override {
        qreal total = 0;
        for (const BlockPtr& child : m_children) {
            total += child->height(context, width);
        }
        return total;
    }

    void draw(QPainter& painter, const LayoutContext& context, QPointF topLeft, qreal width) const override {
        for (const BlockPtr& child : m_children) {
            child->draw(painter, context, topLeft, width);
            // topLeft is this call's own copy. With a start at 100 and children 30 and 50 high,
            // the second child is drawn at 130.
            topLeft.ry() += child->height(context, width);
        }
    }

private:
    std::vector<BlockPtr> m_children;
};

// Places its children side by side, each in a share of the width set by its weight. The shares add
// up to the full width, without any spacing between them.
class RowBlock final : public Block {
public:
    RowBlock(std::vector<std::pair<int, BlockPtr>> children, VerticalAlignment alignment)
        : m_children(std::move(children))
        , m_alignment(alignment) {
        // Sums m_children and not the parameter, which has already been moved from.
        m_totalWeight = std::accumulate(m_children.begin(), m_children.end(), 0,
                                        [](int sum, const auto& child) { return sum + child.first; });
    }

    qreal height(const LayoutContext& context, qreal width) const override {
        qreal tallest = 0;
        for (const auto& [weight, child] : m_children) {
            // Each child is measured at its own share, because text in a narrower column wraps
            // into more lines and grows taller.
            tallest = std::max(tallest, child->height(context, childWidth(weight, width)));
        }
        return tallest;
    }

    void draw(QPainter& painter, const LayoutContext& context, QPointF topLeft, qreal width) const override {
        const qreal rowHeight = height(context, width);
        qreal x = topLeft.x();
        for (const auto& [weight, child] : m_children) {
            const qreal w = childWidth(weight, width);
            qreal y = topLeft.y();
            if (m_alignment == VerticalAlignment::center) {
                // A child 40 high in a row 100 high moves down by 30; the tallest child does not
                // move.
                y += (rowHeight - child->height(context, w)) / 2;
            }
            child->draw(painter, context, QPointF(x, y), w);
            x += w;
        }
    }

private:
    qreal childWidth(int weight, qreal width) const {
        // Weights 2 and 1 in a width of 900 give 600 and 300. Multiplying by the qreal width first
        // avoids integer division, and the test avoids dividing by zero when there are no children
        // or all weights are 0.
        return m_totalWeight > 0 ? width * weight / m_totalWeight : 0;
    }

    std::vector<std::pair<int, BlockPtr>> m_children;
    VerticalAlignment m_alignment;
    int m_totalWeight = 0;
};

// Joins its runs into one text so that they wrap together as a single paragraph. Nothing is kept
// between calls: height and draw each build the layout again from the same input, so they agree,
// at the cost of repeated work.
class ParagraphBlock final : public Block {
public:
    ParagraphBlock(std::vector<TextRun> runs, Qt::Alignment alignment)
        : m_runs(std::move(runs))
        , m_alignment(alignment) {}

    qreal height(const LayoutContext& context, qreal width) const override {
        const auto layout = layOut(context, width);
        return layout->boundingRect().height();
    }

    void draw(QPainter& painter, const LayoutContext& context, QPointF topLeft, qreal width) const override {
        layOut(context, width)->draw(&painter, topLeft);
    }

private:
    std::unique_ptr<QTextLayout> layOut(const LayoutContext& context, qreal width) const {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun& run : m_runs) {
            QTextCharFormat format;
            // Binding the font to the PDF device makes its point size resolve at the writer's
            // resolution; measured against the screen, line heights would not match the page.
            format.setFont(QFont(fontFor(run.style), context.device), QTextCharFormat::FontPropertiesAll);
            format.setForeground(run.style.color);
            if (!run.href.isEmpty()) {
                // The PDF engine turns an anchor into a /Link annotation with a /URI action.
                format.setAnchor(true);
                format.setAnchorHref(run.href);
            }
            QString runText = run.text;
            // QTextLayout breaks lines at the separator character, not at "\n". One character
            // replaces one, so the lengths taken below stay right.
            runText.replace(QLatin1Char('\n'), QChar::LineSeparator);
            // The range starts at the length of the text so far, so it must be added before the
            // run is appended. Runs of 8 and 5 characters get the ranges (0, 8) and (8, 5).
            formats.append({static_cast<int>(text.size()), static_cast<int>(runText.size()), format});
            text += runText;
        }
        const QFont baseFont = m_runs.empty() ? QFont() : fontFor(m_runs.front().style);
        auto layout = std::make_unique<QTextLayout>(text, baseFont, context.device);
        layout->setFormats(formats);
        QTextOption option(m_alignment);
        // A word longer than the line is broken inside instead of running past the block's edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);

        qreal y = 0;
        layout->beginLayout();
        // The width has to be set before the line's height is read and before the next line is
        // created, since it decides how much text the line takes. Positions are relative to the
        // block; draw adds topLeft. An invalid line means that the text is used up.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return layout;
    }

    std::vector<TextRun> m_runs;
    Qt::Alignment m_alignment;
};

class ImageBlock final : public Block {
public:
    ImageBlock(QImage image, QSizeF boxPoints)
        : m_image(std::move(image))
        , m_boxPoints(boxPoints) {}

    qreal height(const LayoutContext& context, qreal width) const override {
        return fittedSize(context, width).height();
    }

    void draw(QPainter& painter, const LayoutContext& context, QPointF topLeft, qreal width) const override {
        const QSizeF size = fittedSize(context, width);
        // Centres the image in the block: 5000 units wide in a width of 8000, it starts 1500 to
        // the right.
        const QRectF target(topLeft.x() + (width - size.width()) / 2, topLeft.y(), size.width(),
                            size.height());
        painter.drawImage(target, m_image);
    }

private:
    QSizeF fittedSize(const LayoutContext& context, qreal width) const {
        if (m_image.isNull()) {
            return {};
        }
        // The available width can shrink the box, but its height is only limited by boxPoints. An
        // image of 400 by 200 pixels in a box of 300 by 300 points becomes 300 by 150 points;
        // smaller images are enlarged in the same way.
        const QSizeF box(std::min(m_boxPoints.width() * context.unitsPerPoint, width),
                         m_boxPoints.height() * context.unitsPerPoint);
        return QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatio);
    }

    QImage m_image;
    QSizeF m_boxPoints;
};

// Has a height but paints nothing; the space arises because the container moves on by that height.
class GapBlock final : public Block {
public:
    explicit GapBlock(qreal points)
        : m_points(points) {}

    qreal height(const LayoutContext& context, qreal) const override {
        return m_points * context.unitsPerPoint;
    }
    void draw(QPainter&, const LayoutContext&, QPointF, qreal) const override {}
    bool isGap() const override { return true; }

private:
    qreal m_points;
};

// Where a top-level block goes: page counts from 0 and y is measured from the top of the printable
// area. A page of -1 marks a gap that is left out.
struct Placement {
    int page;
    qreal y;
};

} // namespace

BlockPtr column(std::vector<BlockPtr> children) {
    return std::make_shared<ColumnBlock>(std::move(children));
}

BlockPtr row(std::vector<std::pair<int, BlockPtr>> weightedChildren, VerticalAlignment alignment) {
    return std::make_shared<RowBlock>(std::move(weightedChildren), alignment);
}

BlockPtr paragraph(std::vector<TextRun> runs, Qt::Alignment alignment) {
    return std::make_shared<ParagraphBlock>(std::move(runs), alignment);
}

BlockPtr image(QImage image, QSizeF boxPoints) {
    return std::make_shared<ImageBlock>(std::move(image), boxPoints);
}

BlockPtr gap(qreal points) {
    return std::make_shared<GapBlock>(points);
}

// A column without children has height 0 and draws nothing, which makes it usable as a spacer in a
// row.
BlockPtr empty() {
    return std::make_shared<ColumnBlock>(std::vector<BlockPtr>{});
}

QFont fontFor(const HandoutTextStyle& style) {
    const HandoutFont& face = style.bold ? style.boldFont : style.regularFont;
    QFont font;
    font.setFamilies({face.family});
    font.setStyleName(face.styleName);
    font.setWeight(face.weight);
    font.setPointSizeF(style.pointSize);
    font.setUnderline(style.underline);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return font;
}

QByteArray writePdf(const std::vector<BlockPtr>& blocks) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(resolutionDpi);
    const QPageLayout pageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(marginMillimetres, marginMillimetres, marginMillimetres, marginMillimetres),
        QPageLayout::Millimeter);
    if (!writer.setPageLayout(pageLayout)) {
        throw HandoutException("page layout rejected by the PDF writer");
    }

    // 1200 / 72 gives about 16.67 device units per point.
    const LayoutContext context{&writer, resolutionDpi / 72.0};
    const QRectF content = pageLayout.paintRect(QPageLayout::Point);
    const qreal width = content.width() * context.unitsPerPoint;
    const qreal pageHeight = content.height() * context.unitsPerPoint;
    // Tolerates rounding in sums of heights.
    const qreal slack = 0.01 * context.unitsPerPoint;

    // Place every block before drawing, so that content that cannot fit never leaves a file behind.
    std::vector<Placement> placements;
    placements.reserve(blocks.size());
    int page = 0;
    qreal y = 0;
    for (const BlockPtr& block : blocks) {
        const qreal h = block->height(context, width);
        if (h > pageHeight + slack) {
            throw HandoutException("a block of the handout is taller than a page");
        }
        // Can only be true when y is above 0, since a block taller than a page was refused above;
        // so no blank page arises. With 728 points per page, a block of 50 at y 700 moves to the
        // next page.
        if (y + h > pageHeight + slack) {
            ++page;
            y = 0;
        }
        // Also catches a gap that caused the break itself. y stays 0, so the next block starts at
        // the page top. On the first page a leading gap is kept.
        if (block->isGap() && y == 0 && page > 0) {
            // Pushed although nothing is drawn, because placements and blocks are matched by index
            // below.
            placements.push_back({-1, 0});
            continue;
        }
        placements.push_back({page, y});
        y += h;
    }
    // page is an index: 19 means 20 pages and passes, 20 is refused.
    if (page + 1 > maxPages) {
        throw HandoutException("the handout would need more than " + std::to_string(maxPages) + " pages");
    }

    // Declared after the writer, so that it is destroyed first if drawing throws.
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw HandoutException("the PDF writer could not be started");
    }
    int currentPage = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (placements[i].page < 0) {
            continue;
        }
        // The writer already starts on its first page, so newPage is called only when a block lies
        // on a later one.
        while (currentPage < placements[i].page) {
            writer.newPage();
            ++currentPage;
        }
        blocks[i]->draw(painter, context, QPointF(0, placements[i].y), width);
    }
    // Ending the painter completes the document in the buffer, so pdf must not be returned before
    // this.
    if (!painter.end()) {
        throw HandoutException("the PDF file could not be finished");
    }
    return pdf;
}

} // namespace dormelo::handout
