// A picture of a window for a crash report that never shows what was typed into an entry field,
// since that is where a container's password (a birth date) goes.
#pragma once

#include <QByteArray>
#include <QImage>

class QQuickWindow;

namespace dormelo {

// The window's picture, at most maxSide pixels on its longer side, with every entry field blanked
// out; null without a visible window or off the window's thread.
[[nodiscard]] QImage windowSnapshot(QQuickWindow* window, int maxSide);
// Empty for a null image or a failed encoding.
[[nodiscard]] QByteArray encodeJpeg(const QImage& image, int quality);

} // namespace dormelo
