/*
 * Copies the view model's image whenever it changes and repaints it unscaled from the item's top
 * left corner.
 */
#include "pages/decrypt_workflow/ad_image_item.h"

#include <QPainter>

namespace dormelo {

AdImageItem::AdImageItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {}

void AdImageItem::setAd(AdViewModel* ad) {
    if (m_ad == ad) {
        return;
    }
    // The old advertisement must be cut off first, or its later imageChanged would still trigger
    // takeImage here.
    if (m_ad) {
        disconnect(m_ad, nullptr, this, nullptr);
    }
    m_ad = ad;
    if (m_ad) {
        connect(m_ad, &AdViewModel::imageChanged, this, &AdImageItem::takeImage);
    }
    takeImage();
    emit adChanged();
}

void AdImageItem::takeImage() {
    m_image = m_ad ? m_ad->image() : QImage();
    setImplicitSize(m_image.width(), m_image.height());
    update();
}

void AdImageItem::paint(QPainter* painter) {
    if (!m_image.isNull()) {
        painter->drawImage(QRectF(0, 0, m_image.width(), m_image.height()), m_image);
    }
}

} // namespace dormelo
