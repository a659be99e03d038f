// Full-window busy view: a circular indicator with a text below it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components

Item {
    id: view

    property string text: ""

    objectName: "progressView"
    implicitWidth: 400
    implicitHeight: 300

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        BusyIndicator {
            objectName: "progressIndicator"
            Layout.alignment: Qt.AlignHCenter
            running: view.visible
            Accessible.name: view.text
        }
        Label {
            objectName: "progressText"
            Layout.alignment: Qt.AlignHCenter
            text: view.text
            color: Theme.colors.onSurface
            font.pixelSize: 14
        }
    }
}
