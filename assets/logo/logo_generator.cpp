// Draws the product logo: a moon-and-star mark beside the word "Dormelo" set in the bundled bold
// face, on a transparent background. Large enough to stay crisp when printed 300 pt wide at 300 dpi.
//
// Usage: dormelo_logo_generator <LibreBaskerville-Bold.ttf> <output.png>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextStream>
#include <cmath>

namespace {

constexpr int imageWidth = 1800;
constexpr int imageHeight = 600;
const QColor markColor(0x28, 0x82, 0x70);
const QColor wordColor(0x1c, 0x2b, 0x29);

QPainterPath starPath(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

// A filled disc with a crescent moon and a star cut out of it.
void drawMark(QPainter& painter, QRectF box) {
    QPainterPath disc;
    disc.addEllipse(box);
    const QPointF centre = box.center();
    const qreal r = box.width() / 2;

    QPainterPath moon;
    moon.addEllipse(centre + QPointF(-0.12 * r, 0.02 * r), 0.58 * r, 0.58 * r);
    QPainterPath bite;
    bite.addEllipse(centre + QPointF(0.16 * r, -0.16 * r), 0.5 * r, 0.5 * r);
    const QPainterPath crescent = moon.subtracted(bite);
    const QPainterPath star = starPath(centre + QPointF(0.36 * r, -0.3 * r), 0.17 * r, 0.07 * r);

    painter.fillPath(disc.subtracted(crescent).subtracted(star), markColor);
}

QPainterPath wordPath(const QRawFont& font, const QString& word) {
    QPainterPath path;
    const QList<quint32> glyphs = font.glyphIndexesForString(word);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QPointF pen;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances[i];
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: dormelo_logo_generator <bold-font.ttf> <output.png>\n";
        return 2;
    }
    QFile fontFile(QString::fromLocal8Bit(argv[1]));
    if (!fontFile.open(QIODevice::ReadOnly)) {
        err << "cannot read " << fontFile.fileName() << "\n";
        return 1;
    }
    const QRawFont font(fontFile.readAll(), 400);
    if (!font.isValid()) {
        err << "not a usable font: " << fontFile.fileName() << "\n";
        return 1;
    }

    QImage image(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal margin = 40;
    const qreal markSize = imageHeight - 2 * margin;
    drawMark(painter, QRectF(margin, margin, markSize, markSize));

    // Scale the word to the room right of the mark and centre it on the mark's cap line.
    QPainterPath word = wordPath(font, QStringLiteral("Dormelo"));
    const QRectF bounds = word.boundingRect();
    const qreal left = margin + markSize + 70;
    const qreal room = imageWidth - margin - left;
    const qreal scale = std::min(room / bounds.width(), markSize * 0.62 / bounds.height());
    QTransform transform;
    transform.translate(left, imageHeight / 2.0);
    transform.scale(scale, scale);
    transform.translate(-bounds.left(), -bounds.center().y());
    painter.fillPath(transform.map(word), wordColor);
    painter.end();

    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        err << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
