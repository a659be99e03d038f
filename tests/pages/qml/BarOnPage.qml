// The app bar at the top of an empty page, as the screens place it.
import QtQuick
import QtQuick.Layouts
import Dormelo

Item {
    property alias showMenu: bar.showMenu
    property alias showKeyWarning: bar.showKeyWarning
    property alias showBack: bar.showBack
    readonly property alias menu: bar.menu

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        DormeloAppBar {
            id: bar
            Layout.fillWidth: true
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
