// The colours QML draws with: the light or dark scheme, following the system's setting, with a
// 200 ms cross-fade between them. QML reaches it as the singleton Theme of Dormelo.Components; the
// window hands each engine its own (attachTo).
#pragma once

#include "pages/components/theme/app_theme.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace dormelo {

class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(dormelo::ColorScheme colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    static constexpr int changeDurationMs = 200;

    // followSystem: track the system's light/dark setting; otherwise stay where setDark puts it.
    // Not default-constructible, so that QML builds its Theme with create(), never on its own.
    explicit ThemeController(bool followSystem, QObject* parent = nullptr);

    [[nodiscard]] const ColorScheme& colors() const { return m_colors; }
    [[nodiscard]] bool dark() const { return m_dark; }
    // animate=false jumps straight to the new scheme (start-up, screenshots).
    void setDark(bool dark, bool animate = true);

    // Makes this the Theme every QML object of the engine sees; it stays owned by its creator.
    void attachTo(QQmlEngine& engine);
    // The singleton's factory: the attached controller, or one of the engine's own.
    static ThemeController* create(QQmlEngine* engine, QJSEngine* scriptEngine);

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
