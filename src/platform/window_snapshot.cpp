#include "platform/window_snapshot.h"

#include <QBuffer>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <vector>

namespace dormelo {
namespace {

const QColor redactedFill(0x9e, 0x9e, 0x9e);

// Entry fields carry what the physician types, above all the birth date that opens a container;
// the items the filter names show file names and paths, often the patient's name. A hidden item
// hides what lies inside it, so the walk does not go further down.
void collectHidden(QQuickItem* item, const PatientDataFilter& showsPatientData,
                   std::vector<QQuickItem*>& hidden) {
    if (item == nullptr) {
        return;
    }
    if (showsPatientData && item->isVisible() && showsPatientData(item)) {
        hidden.push_back(item);
        return;
    }
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        hidden.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) {
        collectHidden(child, showsPatientData, hidden);
    }
}

} // namespace

QImage windowSnapshot(QQuickWindow* window, int maxSide, const PatientDataFilter& showsPatientData) {
    if (window == nullptr || !window->isVisible() || QThread::currentThread() != window->thread()) {
        return {};
    }
    std::vector<QQuickItem*> fields;
    collectHidden(window->contentItem(), showsPatientData, fields);
    std::vector<qreal> opacities;
    std::vector<QRectF> areas;
    for (QQuickItem* field : fields) {
        opacities.push_back(field->opacity());
        // A text's bounding rectangle is that of its text, which may lie beyond the item.
        const QRectF itself(QPointF(), field->size());
        areas.push_back(field->mapRectToScene(field->boundingRect().united(itself)));
        field->setOpacity(0.0);
    }
    QImage image = window->grabWindow();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->setOpacity(opacities[i]);
    }
    if (image.isNull()) {
        return {};
    }
    {
        // The items are hidden already; the grey boxes show where something was left out.
        QPainter painter(&image);
        const qreal ratio = image.devicePixelRatio();
        painter.scale(1.0 / ratio, 1.0 / ratio);
        for (const QRectF& area : areas) {
            painter.fillRect(QRectF(area.topLeft() * ratio, area.size() * ratio), redactedFill);
        }
    }
    image.setDevicePixelRatio(1.0);
    if (image.width() > maxSide || image.height() > maxSide) {
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality)) {
        return {};
    }
    return bytes;
}

} // namespace dormelo
