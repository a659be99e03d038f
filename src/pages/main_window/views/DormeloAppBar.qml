// The app bar. Plain form for now: the title; the menu, key warning and back arrow come with the menu.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo

ToolBar {
    id: bar

    property bool showMenu: true
    property bool showKeyWarning: true
    property bool showBack: false
    // The app-wide view-model; the menu takes it from here.
    property MainAppViewModel mainApp: null
    signal backClicked()

    objectName: "appBar"
    implicitHeight: 64
    background: Rectangle {
        color: theme.colors.surface
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        ToolButton {
            objectName: "appBarBack"
            visible: bar.showBack
            text: "\u2190"
            Accessible.name: "Zurück"
            onClicked: bar.backClicked()
        }
        Label {
            objectName: "appBarTitle"
            text: "Dormelo Decoder Tool"
            color: theme.colors.onSurface
            font.pixelSize: 22
            Layout.fillWidth: true
        }
    }
}
