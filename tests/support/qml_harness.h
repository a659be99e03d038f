// Shows one QML page in the tool's themed window, finds its items by objectName, clicks and types
// like a user, and saves screenshots into the build tree. Tests that use it link dormelo_app.
#pragma once

#include "app/main_window.h"
#include "app/theme_controller.h"
#include "repositories/repository_registry.h"
#include "support/wait.h"

#include <QDir>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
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

    // Loads the page into a themed window of the given size and shows it.
    QQuickItem* load(const QString& url, const QVariantMap& properties = {}, QSize size = {1000, 800}) {
        QQmlComponent frame(&m_engine, QUrl(QStringLiteral("qrc:/dormelo/components/DormeloWindow.qml")));
        QObject* created = frame.create();
        if (created == nullptr) {
            ADD_FAILURE() << frame.errorString().toStdString();
            return nullptr;
        }
        m_window = qobject_cast<QQuickWindow*>(created);
        m_window->resize(size);
        QMetaObject::invokeMethod(m_window, "showPage", Q_ARG(QVariant, QVariant(url)),
                                  Q_ARG(QVariant, QVariant(properties)));
        auto* loader = m_window->findChild<QObject*>(QStringLiteral("contentLoader"));
        m_window->show();
        auto* item = loader->property("item").value<QQuickItem*>();
        if (item == nullptr) {
            ADD_FAILURE() << "page did not load: " << url.toStdString();
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return item;
    }

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] ThemeController& theme() { return m_theme; }
    [[nodiscard]] QQmlEngine& engine() { return m_engine; }

    // The visible item with this objectName, waiting a little for it to appear; null otherwise.
    QQuickItem* item(const QString& objectName, int timeoutMs = 3000) const {
        QQuickItem* found = nullptr;
        waitUntil(
            [&] {
                found = findVisible(m_window ? m_window->contentItem() : nullptr, objectName);
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    [[nodiscard]] bool isShown(const QString& objectName) const { return item(objectName, 200) != nullptr; }

    [[nodiscard]] QString text(const QString& objectName) const {
        QQuickItem* found = item(objectName);
        return found ? found->property("text").toString() : QString();
    }

    // A mouse click in the middle of the item, as a user makes it.
    bool click(const QString& objectName) {
        QQuickItem* found = item(objectName);
        if (found == nullptr) {
            ADD_FAILURE() << "no visible item " << objectName.toStdString();
            return false;
        }
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // Focuses the field and types the text key by key.
    bool typeText(const QString& objectName, const QString& text) {
        QQuickItem* found = item(objectName);
        if (found == nullptr) {
            ADD_FAILURE() << "no visible item " << objectName.toStdString();
            return false;
        }
        found->forceActiveFocus();
        // Key events with text reach the focused item whatever the script of the characters.
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(m_window, &press);
            QCoreApplication::sendEvent(m_window, &release);
        }
        return true;
    }

    void pressKey(Qt::Key key) { QTest::keyClick(m_window, key); }

    // Saves <build>/screenshots/<name>-light.png (or -dark.png) for a person to look at.
    QString screenshot(const QString& name) {
        QTest::qWait(50);
        const QString folder = QStringLiteral(DORMELO_TEST_BUILD_DIR "/screenshots");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name +
                             (m_theme.dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        const QImage image = m_window->grabWindow();
        EXPECT_FALSE(image.isNull()) << "no picture of the window";
        image.save(path);
        return path;
    }

private:
    static QQuickItem* findVisible(QQuickItem* root, const QString& objectName) {
        if (root == nullptr || !root->isVisible()) {
            return nullptr;
        }
        if (root->objectName() == objectName) {
            return root;
        }
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findVisible(child, objectName)) {
                return found;
            }
        }
        return nullptr;
    }

    ThemeController m_theme;
    QQmlEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

} // namespace dormelo::test
