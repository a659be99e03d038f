// A picture of a window for a crash report that never shows what was typed into an entry field,
// since that is where a container's password (a birth date) goes, nor any item that the caller
// says can name a patient (file names, paths, the list of open containers, the status line).
#pragma once

#include <QByteArray>
#include <QImage>
#include <functional>

class QQuickItem;
class QQuickWindow;

namespace dormelo {

// Whether an item shows what can name a patient; the items inside it are left out with it.
using PatientDataFilter = std::function<bool(const QQuickItem*)>;

// The window's picture, at most maxSide pixels on its longer side, with every entry field and
// every visible item the filter names blanked out; null without a visible window or off the
// window's thread.
[[nodiscard]] QImage windowSnapshot(QQuickWindow* window, int maxSide,
                                    const PatientDataFilter& showsPatientData = {});
// Empty for a null image or a failed encoding.
[[nodiscard]] QByteArray encodeJpeg(const QImage& image, int quality);

} // namespace dormelo
