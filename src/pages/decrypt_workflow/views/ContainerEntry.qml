// One open container in the list: its file name, its state, and "Schließen". Enter, Return, Space,
// a click and the accessible Press action show it; the arrow keys move to the neighbours.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ItemDelegate {
    id: entry

    // The list it belongs to; its model passes the choice on to the page's holder.
    readonly property ListView list: ListView.view as ListView

    required property int index
    required property ContainerViewModel container
    required property bool selected

    objectName: "containerEntry"
    width: entry.list.width
    highlighted: selected
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 12
    rightPadding: 4
    Accessible.role: Accessible.ListItem
    Accessible.name: container.name + ", " + container.status
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: entry.clicked()
    Keys.onReturnPressed: event => entry.chooseByKey(event)
    Keys.onEnterPressed: event => entry.chooseByKey(event)
    Keys.onUpPressed: entry.moveBy(-1)
    Keys.onDownPressed: entry.moveBy(1)
    onClicked: entry.choose()

    background: Rectangle {
        radius: 12
        color: entry.selected ? Theme.colors.secondaryContainer : "transparent"

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.onSurface
            opacity: entry.down ? 0.12 : (entry.hovered || entry.visualFocus) ? 0.08 : 0
        }
        FocusRing {
            targetRadius: 12
            shown: entry.visualFocus
        }
    }

    contentItem: RowLayout {
        spacing: 12

        Label {
            objectName: "containerName"
            Layout.fillWidth: true
            text: entry.container.name
            elide: Text.ElideMiddle
            color: entry.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
            font.pixelSize: 14
            font.weight: entry.selected ? Font.Bold : Font.Normal
        }
        BusyIndicator {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            visible: entry.container.loading
            running: visible
            Accessible.ignored: true
        }
        Label {
            objectName: "containerStatus"
            text: entry.container.status
            color: entry.container.failed ? "#FF5252" : (entry.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant)
            font.pixelSize: 14
        }
        TextButton {
            objectName: "closeContainerButton"
            text: "Schließen"
            Accessible.name: entry.container.name + " schließen"
            onClicked: entry.list.model.close(entry.index)
        }
    }

    function choose() {
        entry.list.model.choose(entry.index)
    }

    // A held key chooses once.
    function chooseByKey(event: KeyEvent) {
        if (!event.isAutoRepeat)
            entry.clicked()
    }

    // The neighbour gets the focus as from the keyboard, so its ring shows, and is shown.
    function moveBy(step: int) {
        const next = entry.list.itemAtIndex(entry.index + step) as ItemDelegate
        if (!next)
            return
        next.forceActiveFocus(Qt.TabFocusReason)
        next.clicked()
    }
}
