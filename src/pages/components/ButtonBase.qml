// Material 3 button: pill shape, sentence-case label, state layer on hover/press/focus, focus ring.
// Qt 6.4's Material style is the older generation, so the look is drawn here. Qt 6.4's buttons
// answer only Space by themselves; Enter, Return and the accessible Press action click here too.
import QtQuick
import QtQuick.Controls
import Dormelo.Components

Button {
    id: control

    property color containerColor: "transparent"
    property color labelColor: Theme.colors.primary
    property color borderColor: "transparent"

    Accessible.name: text
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 40
    leftPadding: 24
    rightPadding: 24
    font.capitalization: Font.MixedCase
    font.pixelSize: 14
    font.weight: Font.Medium
    font.letterSpacing: 0.1
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onReturnPressed: event => control.pressedByKey(event)
    Keys.onEnterPressed: event => control.pressedByKey(event)

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? control.labelColor : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: control.enabled ? control.containerColor
                               : (control.containerColor.a > 0 ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12) : "transparent")
        border.width: control.borderColor.a > 0 ? 1 : 0
        border.color: control.enabled ? control.borderColor : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.labelColor
            opacity: !control.enabled ? 0 : control.down ? 0.12 : (control.hovered || control.visualFocus) ? 0.08 : 0
        }
    }

    FocusRing {
        targetRadius: control.height / 2
        shown: control.visualFocus
    }

    // A held key clicks once.
    function pressedByKey(event: KeyEvent) {
        if (!event.isAutoRepeat)
            control.clicked()
    }
}
