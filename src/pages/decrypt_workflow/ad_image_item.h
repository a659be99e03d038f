// Draws the advertisement image of an AdViewModel at its own size: one image pixel is one logical
// pixel, whatever the screen's scale, as the advertisement asks; 0 × 0 until the image has arrived.
#pragma once

#include "pages/decrypt_workflow/state/ad_view_model.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace dormelo {

class AdImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(dormelo::AdViewModel* ad READ ad WRITE setAd NOTIFY adChanged)

public:
    explicit AdImageItem(QQuickItem* parent = nullptr);

    [[nodiscard]] AdViewModel* ad() const { return m_ad; }
    void setAd(AdViewModel* ad);

    void paint(QPainter* painter) override;

signals:
    void adChanged();

private:
    void takeImage();

    QPointer<AdViewModel> m_ad;
    QImage m_image;
};

} // namespace dormelo
