// A small flowing layout over QPdfWriter: columns, rows with proportional widths, wrapping
// paragraphs of styled runs (links become URI annotations), images fitted into a box and gaps.
// Used by HandoutRepository; tests build their own block lists to check the page rules.
#pragma once

#include "handout/handout_repository.h"

#include <QByteArray>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace dormelo::handout {

// Drawing is done in device units; styles and boxes are given in points.
struct LayoutContext {
    QPaintDevice* device = nullptr;
    qreal unitsPerPoint = 1.0;
};

class Block {
public:
    virtual ~Block() = default;
    // Height of the block when laid out `width` device units wide.
    [[nodiscard]] virtual qreal height(const LayoutContext& context, qreal width) const = 0;
    virtual void draw(QPainter& painter, const LayoutContext& context, QPointF topLeft,
                      qreal width) const = 0;
    // Gaps vanish where a page breaks, so that no page starts with empty space.
    [[nodiscard]] virtual bool isGap() const { return false; }
};

struct TextRun {
    QString text;
    HandoutTextStyle style;
    QString href; // a link target, or empty
};

enum class VerticalAlignment { top, center };

[[nodiscard]] BlockPtr column(std::vector<BlockPtr> children);
// Children share the width in proportion to their weights.
[[nodiscard]] BlockPtr row(std::vector<std::pair<int, BlockPtr>> weightedChildren,
                           VerticalAlignment alignment = VerticalAlignment::top);
// Text that wraps at the block's width; "\n" forces a line break.
[[nodiscard]] BlockPtr paragraph(std::vector<TextRun> runs, Qt::Alignment alignment = Qt::AlignLeft);
// The image scaled to fit a box (and the available width) with its proportions kept, centred
// horizontally; the block is as tall as the scaled image.
[[nodiscard]] BlockPtr image(QImage image, QSizeF boxPoints);
[[nodiscard]] BlockPtr gap(qreal points);
[[nodiscard]] BlockPtr empty();

inline constexpr int maxPages = 20;

// Lays the blocks out top to bottom on A4 portrait pages with 2.0 cm margins, breaking pages only
// between blocks, and returns the PDF file. Throws HandoutException when a block is taller than a
// page or more than `maxPages` pages would be needed.
[[nodiscard]] QByteArray writePdf(const std::vector<BlockPtr>& blocks);

// The QFont a style stands for (face by weight, size, underline), without fallback fonts.
[[nodiscard]] QFont fontFor(const HandoutTextStyle& style);

} // namespace dormelo::handout
