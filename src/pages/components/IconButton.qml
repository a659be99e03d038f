// A tool button with an icon: round ripple from the style, answers Space, Enter and Return and the
// accessible Press action, and shows the focus ring.
import QtQuick
import QtQuick.Controls
import Dormelo.Components

ToolButton {
    id: control

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onReturnPressed: event => control.pressedByKey(event)
    Keys.onEnterPressed: event => control.pressedByKey(event)

    FocusRing {
        targetRadius: control.height / 2
        shown: control.visualFocus
    }

    function pressedByKey(event: KeyEvent) {
        if (!event.isAutoRepeat)
            control.clicked()
    }
}
