// A Material list entry: a title line and, below it, the entry's own controls.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components

ColumnLayout {
    id: entry

    property string title
    property alias titleLabel: titleLabel
    default property alias body: bodyColumn.data

    spacing: 4

    Label {
        id: titleLabel
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: entry.title
        wrapMode: Text.Wrap
        color: Theme.colors.onSurface
        font.pixelSize: 16
    }

    ColumnLayout {
        id: bodyColumn
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 8
        spacing: 0
    }
}
