// The connection error view with its retry.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: view

    property LoginViewModel viewModel

    objectName: "loginErrorMessage"
    implicitHeight: column.implicitHeight

    // The connection error is the only error with a view of its own.
    Component.onCompleted: {
        if (!viewModel.connectionRefused)
            throw new Error("Invalid enum!");
    }

    ColumnLayout {
        id: column

        visible: view.viewModel.connectionRefused
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        WarningIcon {
            objectName: "connectionErrorIcon"
            Layout.alignment: Qt.AlignHCenter
            size: 100
        }
        Label {
            objectName: "connectionErrorTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Verbindungsfehler"
            color: Theme.colors.onSurface
            font.pixelSize: 32
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "connectionErrorText"
            Layout.fillWidth: true
            text: "Es konnte keine Verbindung zum Server hergestellt werden. Prüfen Sie ihre Internetverbindung oder probieren Sie es später noch einmal."
            color: Theme.colors.onSurface
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 20 }
        FilledButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Erneut versuchen"
            focus: true
            onClicked: view.viewModel.load()
        }
    }
}
