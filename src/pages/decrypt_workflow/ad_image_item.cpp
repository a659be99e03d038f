#include "pages/decrypt_workflow/ad_image_item.h"

#include <QPainter>

namespace dormelo {

AdImageItem::AdImageItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {}

void AdImageItem::setImage(const QImage& image) {
    m_image = image;
    setImplicitSize(image.width(), image.height());
    update();
    emit imageChanged();
}

void AdImageItem::paint(QPainter* painter) {
    if (!m_image.isNull()) {
        painter->drawImage(QRectF(0, 0, m_image.width(), m_image.height()), m_image);
    }
}

} // namespace dormelo
