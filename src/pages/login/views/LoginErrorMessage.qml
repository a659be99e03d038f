// The connection error view with its retry.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo
import "qrc:/dormelo/components"

Item {
    id: view

    property LoginViewModel viewModel
    // Text form of a LoginErrorType; only "LoginErrorType.connectionRefused" has a view.
    property string errorType: ""

    objectName: "loginErrorMessage"
    implicitHeight: column.implicitHeight

    Component.onCompleted: {
        if (errorType !== "LoginErrorType.connectionRefused")
            throw new Error("Invalid enum!");
    }

    ColumnLayout {
        id: column

        visible: view.errorType === "LoginErrorType.connectionRefused"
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
            color: theme.colors.onSurface
            font.pixelSize: 32
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "connectionErrorText"
            Layout.fillWidth: true
            text: "Es konnte keine Verbindung zum Server hergestellt werden. Prüfen Sie ihre Internetverbindung oder probieren Sie es später noch einmal."
            color: theme.colors.onSurface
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
