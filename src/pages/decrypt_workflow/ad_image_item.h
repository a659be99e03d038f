// Paints a QImage at its own size: one image pixel is one logical pixel, whatever the screen's
// scale, as the advertisement asks.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace dormelo {

class AdImageItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit AdImageItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QImage image() const { return m_image; }
    void setImage(const QImage& image);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace dormelo
