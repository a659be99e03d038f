// A warning under a form: the icon in one share of eleven, the text in ten. Hidden without text.
import QtQuick
import QtQuick.Controls
import Dormelo.Components

Item {
    id: row

    property string text: ""
    property string textName: ""

    visible: row.text !== ""
    implicitHeight: Math.max(24, label.implicitHeight)

    WarningIcon {
        x: (row.width / 11 - width) / 2
        y: (row.height - height) / 2
        size: 24
    }
    Label {
        id: label
        objectName: row.textName
        x: row.width / 11
        width: row.width * 10 / 11
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        color: Theme.colors.onSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
