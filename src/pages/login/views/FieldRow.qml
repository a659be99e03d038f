// One row of the registration form: the label on the left half, the control with its message
// below it on the right half. The control fills the slot's width (width: parent.width).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components

RowLayout {
    id: row

    property string label: ""
    property string message: ""
    property string messageName: ""
    default property alias control: slot.data

    spacing: 0

    Label {
        Layout.preferredWidth: row.width / 2
        Layout.alignment: Qt.AlignTop
        topPadding: 12
        text: row.label
        color: Theme.colors.onSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        Layout.preferredWidth: row.width / 2
        spacing: 2

        Item {
            id: slot
            Layout.fillWidth: true
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        }
        Label {
            objectName: row.messageName
            Layout.fillWidth: true
            visible: row.message !== ""
            text: row.message
            color: Theme.colors.error
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
