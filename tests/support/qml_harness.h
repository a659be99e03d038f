// Shows one QML page in the tool's themed window, finds its items by objectName, clicks and types
// like a user (through QuickDriver), and saves screenshots into the build tree. Tests that use it link
// dormelo_app.
#pragma once

#include "app/main_window.h"
#include "pages/components/theme_controller.h"
#include "repositories/repository_registry.h"
#include "support/quick_driver.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace dormelo::test {

class QmlHarness {
public:
    explicit QmlHarness(RepositoryRegistry& registry, bool dark = false)
        : m_theme(false) {
        // The style can be set only once per process, before the first page.
        static const bool styled = [] {
            QQuickStyle::setStyle(QStringLiteral("Material"));
            return true;
        }();
        (void)styled;
        m_theme.setDark(dark, false);
        setUpQmlEngine(m_engine, registry, m_theme);
    }
    ~QmlHarness() {
        // The page goes before its engine, as it does when the window closes.
        delete m_window;
    }
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    // Loads the page into a themed window of the given size and shows it. The page is a type of the
    // Dormelo module ("LoginPage"), of another one ("Dormelo.Components/ProgressView"), or a test's
    // own file (a file: URL).
    QQuickItem* load(const QString& page, const QVariantMap& properties = {}, QSize size = {1000, 800}) {
        const qsizetype slash = page.lastIndexOf(QLatin1Char('/'));
        const QUrl url = page.startsWith(QLatin1String("file:")) ? QUrl(page)
                         : slash < 0                             ? moduleUrl(page)
                                     : moduleUrl(page.mid(slash + 1), page.left(slash));
        QQmlComponent frame(&m_engine,
                            moduleUrl(QStringLiteral("DormeloWindow"), QStringLiteral("Dormelo.Components")));
        QObject* created = frame.create();
        if (created == nullptr) {
            ADD_FAILURE() << frame.errorString().toStdString();
            return nullptr;
        }
        m_window = qobject_cast<QQuickWindow*>(created);
        m_driver.setWindow(m_window);
        m_window->resize(size);
        QMetaObject::invokeMethod(m_window, "showPage", Q_ARG(QVariant, QVariant(url)),
                                  Q_ARG(QVariant, QVariant(properties)));
        auto* loader = m_window->findChild<QObject*>(QStringLiteral("contentLoader"));
        m_window->show();
        auto* item = loader->property("item").value<QQuickItem*>();
        if (item == nullptr) {
            ADD_FAILURE() << "page did not load: " << page.toStdString();
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return item;
    }

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] ThemeController& theme() { return m_theme; }
    [[nodiscard]] QQmlEngine& engine() { return m_engine; }
    [[nodiscard]] QuickDriver& driver() { return m_driver; }

    // The visible item with this objectName, waiting a little for it to appear; null otherwise.
    QQuickItem* item(const QString& objectName, int timeoutMs = 3000) const {
        return m_driver.item(objectName, timeoutMs);
    }
    [[nodiscard]] bool isShown(const QString& objectName) const { return m_driver.isShown(objectName); }
    [[nodiscard]] QString text(const QString& objectName) const { return m_driver.text(objectName); }
    bool click(const QString& objectName) { return m_driver.click(objectName); }
    bool typeText(const QString& objectName, const QString& text) {
        return m_driver.typeText(objectName, text);
    }
    void pressKey(Qt::Key key) { m_driver.pressKey(key); }
    int press(QQuickItem* target, QuickDriver::Press way) { return m_driver.press(target, way); }

    // The focus ring the control shows, null while it shows none.
    static QQuickItem* focusRing(QQuickItem* control) {
        return QuickDriver::findVisible(control, QStringLiteral("focusRing"));
    }
    // Checks that the control shows the focus ring: 3 px in the theme's secondary colour, 2 px
    // outside what it surrounds.
    void expectFocusRing(QQuickItem* control) {
        QQuickItem* ring = focusRing(control);
        ASSERT_NE(ring, nullptr) << "no focus ring on " << control->objectName().toStdString();
        const auto* border = ring->property("border").value<QObject*>();
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->property("width").toReal(), 3.0);
        EXPECT_EQ(border->property("color").value<QColor>(), m_theme.colors().secondary);
        // Whole pixels apart: anchors round, and a text field's boundingRect() is its text's.
        QQuickItem* surrounded = ring->parentItem();
        const QRectF outer = ring->mapRectToScene(QRectF(QPointF(), ring->size()));
        const QRectF inner = surrounded->mapRectToScene(QRectF(QPointF(), surrounded->size()));
        for (const qreal offset : {inner.left() - outer.left(), inner.top() - outer.top(),
                                   outer.right() - inner.right(), outer.bottom() - inner.bottom()}) {
            EXPECT_NEAR(offset, 5.0, 1.0)
                << "2 px gap and 3 px ring around " << control->objectName().toStdString();
        }
    }

    // Saves <build>/screenshots/<name>-light.png (or -dark.png) for a person to look at.
    QString screenshot(const QString& name) {
        const QString path = QuickDriver::screenshotFolder() + QLatin1Char('/') + name +
                             (m_theme.dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        m_driver.screenshot(path);
        return path;
    }

private:
    ThemeController m_theme;
    QQmlEngine m_engine;
    QQuickWindow* m_window = nullptr;
    QuickDriver m_driver;
};

} // namespace dormelo::test
