// The colours QML draws with: the light or dark scheme, following the system's setting, with a
// 200 ms cross-fade between them.
#pragma once

#include "app/constants/app_theme.h"

#include <QObject>
#include <QVariantAnimation>

namespace dormelo {

class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(dormelo::ColorScheme colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    static constexpr int changeDurationMs = 200;

    // followSystem: track the system's light/dark setting; otherwise stay where setDark puts it.
    explicit ThemeController(bool followSystem = true, QObject* parent = nullptr);

    [[nodiscard]] const ColorScheme& colors() const { return m_colors; }
    [[nodiscard]] bool dark() const { return m_dark; }
    // animate=false jumps straight to the new scheme (start-up, screenshots).
    void setDark(bool dark, bool animate = true);

    // The system's present choice: the registry on Windows, the palette elsewhere.
    static bool systemPrefersDark();

signals:
    void colorsChanged();
    void darkChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setColors(const ColorScheme& colors);

    ColorScheme m_colors;
    ColorScheme m_from;
    bool m_dark = false;
    QVariantAnimation m_animation;
};

// Blends every role of two schemes; t = 0 gives `from`, t = 1 gives `to`.
ColorScheme blendSchemes(const ColorScheme& from, const ColorScheme& to, double t);

} // namespace dormelo
