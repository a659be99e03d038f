// A text field with the focus ring. It shows while the field has the focus, however it came: a
// clicked field takes typing too.
import QtQuick
import QtQuick.Controls
import Dormelo.Components

TextField {
    id: control

    activeFocusOnTab: true

    FocusRing {
        shown: control.activeFocus
    }
}
