// A check box that shows the focus ring around its box and ticks with Space (the style's), Enter,
// Return and the accessible Toggle and Press actions. Every tick comes as toggled() and clicked(),
// as a click's does.
import QtQuick
import QtQuick.Controls
import Dormelo.Components

CheckBox {
    id: control

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    Accessible.onPressAction: control.tickedByUser()
    Accessible.onToggleAction: control.tickedByUser()
    Keys.onReturnPressed: event => control.tickedByKey(event)
    Keys.onEnterPressed: event => control.tickedByKey(event)

    FocusRing {
        parent: control.indicator
        targetRadius: 2
        shown: control.visualFocus
    }

    // A held key ticks once.
    function tickedByKey(event: KeyEvent) {
        if (!event.isAutoRepeat)
            control.tickedByUser()
    }

    function tickedByUser() {
        if (!control.enabled)
            return
        control.toggle()
        control.toggled()
        control.clicked()
    }
}
