/*
 * Holds the current colour scheme and fades it when light and dark change places. System events
 * reach eventFilter, which calls setDark; that either sets the new scheme at once or starts an
 * animation whose steps blend from m_from to the scheme chosen by m_dark. Both ways end in
 * setColors, which tells QML.
 */
#include "pages/components/theme_controller.h"

#include "core/per_engine.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>
#include <QQmlEngine>
#include <QSettings>

namespace dormelo {

namespace {

// Both schemes are built on first use and live until the program ends, so the returned reference
// stays valid.
const ColorScheme& schemeFor(bool dark) {
    static const ColorScheme light = AppTheme::getLightTheme().colors;
    static const ColorScheme darkScheme = AppTheme::getDarkTheme().colors;
    return dark ? darkScheme : light;
}

QColor blend(const QColor& a, const QColor& b, double t) {
    const auto mix = [t](float x, float y) { return x + static_cast<float>(t) * (y - x); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

} // namespace

ColorScheme blendSchemes(const ColorScheme& from, const ColorScheme& to, double t) {
    ColorScheme out;
    // Walks the gadget's own properties by reflection, so a new role joins the fade once it is a
    // writable QColor property; a plain field would keep its default.
    const QMetaObject& meta = ColorScheme::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QColor a = property.readOnGadget(&from).value<QColor>();
        const QColor b = property.readOnGadget(&to).value<QColor>();
        property.writeOnGadget(&out, blend(a, b, t));
    }
    return out;
}

void ThemeController::attachTo(QQmlEngine& engine) {
    PerEngine<ThemeController>::attach(engine, *this);
}

ThemeController* ThemeController::create(QQmlEngine* engine, QJSEngine* /*scriptEngine*/) {
    ThemeController* attached = PerEngine<ThemeController>::of(engine);
    // The engine owns what it gets from a factory.
    return attached != nullptr ? attached : new ThemeController(true);
}

ThemeController::ThemeController(bool followSystem, QObject* parent)
    : QObject(parent) {
    m_dark = followSystem && systemPrefersDark();
    m_colors = schemeFor(m_dark);
    m_animation.setDuration(changeDurationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    // Each step reads m_dark and m_from afresh, so setDark must update both before it starts the
    // animation.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setColors(blendSchemes(m_from, schemeFor(m_dark), value.toDouble()));
    });
    if (followSystem && qApp != nullptr) {
        qApp->installEventFilter(this);
    }
}

void ThemeController::setDark(bool dark, bool animate) {
    if (dark == m_dark) {
        return;
    }
    m_dark = dark;
    emit darkChanged();
    m_animation.stop();
    if (animate) {
        // Starts from the colours on show, not from the old scheme: turning back halfway through a
        // fade continues without a jump and takes the full duration again.
        m_from = m_colors;
        m_animation.start();
    } else {
        setColors(schemeFor(dark));
    }
}

void ThemeController::setColors(const ColorScheme& colors) {
    // Equal colours send no signal, which spares QML needless updates.
    if (colors == m_colors) {
        return;
    }
    m_colors = colors;
    emit colorsChanged();
}

bool ThemeController::systemPrefersDark() {
#ifdef Q_OS_WIN
    const QSettings personalize(
        R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize)",
        QSettings::NativeFormat);
    // A missing registry value counts as 1, light.
    return personalize.value("AppsUseLightTheme", 1).toInt() == 0;
#else
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
#endif
}

bool ThemeController::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees the events of its other objects too, hence the test on
    // `watched`. The event is passed on, and a repeated one changes nothing because setDark
    // ignores an unchanged value.
    if (watched == qApp &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
        setDark(systemPrefersDark());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dormelo
