// Notice that the e-mail address is not confirmed yet.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ColumnLayout {
    id: view

    objectName: "waitForValidationView"
    spacing: 0

    DormeloAppBar {
        Layout.fillWidth: true
        showMenu: false
        showKeyWarning: false
    }
    Item { Layout.preferredHeight: 20 }
    Label {
        objectName: "validationHeading"
        Layout.alignment: Qt.AlignHCenter
        text: "E-Mail Adresse noch nicht bestätigt."
        color: Theme.colors.onSurface
        font.pixelSize: 28
    }
    Item { Layout.preferredHeight: 20 }
    Label {
        objectName: "validationText"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Bitte bestätigen Sie Ihre E-Mail-Adresse. Öffnen Sie dazu den Link aus der Validierungs-E-Mail"
        color: Theme.colors.onSurface
        font.pixelSize: 14
    }
    Item { Layout.preferredHeight: 20 }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        OutlinedButton {
            objectName: "resendVerificationButton"
            text: "Verifikations E-Mail erneut senden"
            onClicked: MainAppViewModel.requestEmailVerification()
        }
        Item { Layout.fillWidth: true }
        FilledButton {
            objectName: "checkAgainButton"
            text: "Erneut prüfen"
            onClicked: MainAppViewModel.verifyLogin()
        }
        Item { Layout.fillWidth: true }
    }
    // Keeps the notice at the top when the view is taller than its content.
    Item { Layout.fillHeight: true }
}
