// Drives a Quick window as a user would: finds its items by objectName, clicks at their centre,
// types key by key, and saves pictures of it. Used by QmlHarness and by tests of the real window.
#pragma once

#include "support/wait.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace dormelo::test {

class QuickDriver {
public:
    explicit QuickDriver(QQuickWindow* window = nullptr)
        : m_window(window) {}

    void setWindow(QQuickWindow* window) { m_window = window; }
    [[nodiscard]] QQuickWindow* window() const { return m_window; }

    // The visible item with this objectName, waiting a little for it to appear; null otherwise.
    QQuickItem* item(const QString& objectName, int timeoutMs = 3000) const {
        QQuickItem* found = nullptr;
        waitUntil(
            [&] {
                found = findVisible(rootItem(), objectName);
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

    // A mouse click in the middle of the item, as a user makes it, after scrolling it into view.
    bool click(const QString& objectName, int timeoutMs = 3000) {
        QQuickItem* found = item(objectName, timeoutMs);
        if (found == nullptr) {
            ADD_FAILURE() << "no visible item " << objectName.toStdString();
            return false;
        }
        click(found);
        return true;
    }
    void click(QQuickItem* target) {
        if (!scrollIntoView(target)) {
            return;
        }
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Clicks the item up to `times` times in a row, as fast as a user can, for as long as it is on the
    // screen; returns how many clicks it took. Rapid clicks are about a screen that changes under
    // them, so an item that goes away between two clicks is no failure here: the caller checks what
    // the clicks led to.
    int clickRapidly(const QString& objectName, int times) {
        QQuickItem* found = item(objectName);
        if (found == nullptr) {
            ADD_FAILURE() << "no visible item " << objectName.toStdString();
            return 0;
        }
        if (!scrollIntoView(found)) {
            return 0;
        }
        const QPointer<QQuickItem> target(found);
        int clicks = 0;
        while (clicks < times && !target.isNull() && target->isVisible()) {
            const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
            QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            ++clicks;
        }
        return clicks;
    }

    // Focuses the field and types the text key by key.
    bool typeText(const QString& objectName, const QString& text) {
        QQuickItem* found = item(objectName);
        if (found == nullptr) {
            ADD_FAILURE() << "no visible item " << objectName.toStdString();
            return false;
        }
        if (!scrollIntoView(found)) {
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

    // Selects what the field holds and types over it.
    bool replaceText(const QString& objectName, const QString& text) {
        if (!typeText(objectName, {})) {
            return false;
        }
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Delete);
        return typeText(objectName, text);
    }

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, key, modifiers);
    }

    // Drags the data over the middle of the window and drops it there, offered as a file manager
    // offers files (copy or move); returns the action the window took, Qt::IgnoreAction when it
    // took nothing.
    Qt::DropAction drop(const QMimeData& data) {
        const QPoint middle(m_window->width() / 2, m_window->height() / 2);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(m_window, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent dropped(QPointF(middle), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &dropped);
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    }

    // The ways to press a control other than the mouse: a screen reader's "activate" (the accessible
    // Press action), and each key after Tab has given the control the focus.
    enum class Press { accessibleAction, returnKey, enterKey, spaceKey };
    static constexpr Press everyPress[] = {Press::accessibleAction, Press::returnKey, Press::enterKey,
                                           Press::spaceKey};
    static const char* name(Press way) {
        switch (way) {
        case Press::accessibleAction:
            return "accessible Press action";
        case Press::returnKey:
            return "Return";
        case Press::enterKey:
            return "Enter";
        case Press::spaceKey:
            return "Space";
        }
        return "";
    }

    // Presses the control that way; returns how often it answered with clicked().
    int press(QQuickItem* target, Press way) {
        QSignalSpy clicks(target, SIGNAL(clicked()));
        if (!scrollIntoView(target)) {
            return 0;
        }
        if (way == Press::accessibleAction) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
            QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
            if (actions == nullptr) {
                ADD_FAILURE() << "no accessible actions on " << target->objectName().toStdString();
                return 0;
            }
            actions->doAction(QAccessibleActionInterface::pressAction());
        } else {
            target->forceActiveFocus(Qt::TabFocusReason);
            pressKey(way == Press::returnKey  ? Qt::Key_Return
                     : way == Press::enterKey ? Qt::Key_Enter
                                              : Qt::Key_Space);
        }
        QCoreApplication::processEvents();
        return static_cast<int>(clicks.count());
    }

    // Scrolls every flickable area around the item so that the item lies within the window, as a
    // user scrolls before pressing something below the fold. The scrolling lets events run, which
    // can take the item away (a screen that changes): then it is a failure, and false.
    bool scrollIntoView(QQuickItem* target) {
        const QPointer<QQuickItem> guard(target);
        for (QQuickItem* area = target->parentItem(); area != nullptr; area = area->parentItem()) {
            if (!area->inherits("QQuickFlickable")) {
                continue;
            }
            const QRectF box = target->mapRectToItem(area, target->boundingRect());
            double shift = 0;
            if (box.bottom() > area->height()) {
                shift = box.bottom() - area->height();
            }
            if (box.top() - shift < 0) { // above the view, or taller than it: its top at the top
                shift = box.top();
            }
            const double contentY = area->property("contentY").toDouble() + shift;
            const double maxY = std::max(0.0, area->property("contentHeight").toDouble() - area->height());
            area->setProperty("contentY", std::clamp(contentY, 0.0, maxY));
        }
        QTest::qWait(20);
        if (guard.isNull()) {
            ADD_FAILURE() << "the item went away while it was scrolled into view";
            return false;
        }
        return true;
    }

    // Saves a picture of the window as it is now; returns false when there was none to take.
    bool screenshot(const QString& path) {
        QTest::qWait(50);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QImage image = m_window ? m_window->grabWindow() : QImage();
        EXPECT_FALSE(image.isNull()) << "no picture of the window";
        return !image.isNull() && image.save(path);
    }

    // The folder in the build tree where tests leave their pictures for a person to look at.
    [[nodiscard]] static QString screenshotFolder() {
        return QStringLiteral(DORMELO_TEST_BUILD_DIR "/screenshots");
    }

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

    // Every visible item with this objectName, for screens that show several (dialogs that come and go).
    [[nodiscard]] QList<QQuickItem*> all(const QString& objectName) const {
        QList<QQuickItem*> found;
        collectVisible(rootItem(), objectName, found);
        return found;
    }

    // The open message dialog whose text (item "messageText") begins so, waiting for it; null when
    // none opens. The dialog's own frame, which holds its buttons.
    [[nodiscard]] QQuickItem* message(const QString& beginning, int timeoutMs = 10000) const {
        QQuickItem* dialog = nullptr;
        waitUntil(
            [&] {
                for (QQuickItem* text : all(QStringLiteral("messageText"))) {
                    if (text->property("text").toString().startsWith(beginning)) {
                        dialog = text;
                        while (dialog->parentItem() != nullptr &&
                               !dialog->parentItem()->inherits("QQuickOverlay")) {
                            dialog = dialog->parentItem();
                        }
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return dialog;
    }

private:
    static void collectVisible(QQuickItem* root, const QString& objectName, QList<QQuickItem*>& found) {
        if (root == nullptr || !root->isVisible()) {
            return;
        }
        if (root->objectName() == objectName) {
            found << root;
        }
        for (QQuickItem* child : root->childItems()) {
            collectVisible(child, objectName, found);
        }
    }

    [[nodiscard]] QQuickItem* rootItem() const { return m_window ? m_window->contentItem() : nullptr; }

    QQuickWindow* m_window;
};

} // namespace dormelo::test
