// Shown once the registration went through; leads back to the login form.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: view

    property LoginViewModel viewModel

    objectName: "registerSuccess"
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        LoginHeadline {
            Layout.fillWidth: true
            text: "Registrierung erfolgreich abgeschlossen.\nSie können sich jetzt mit Ihren Nutzerdaten einloggen."
        }
        Item { Layout.preferredHeight: 10 }
        FilledButton {
            objectName: "toLoginButton"
            Layout.fillWidth: true
            text: "Weiter zum Login"
            labelColor: Theme.colors.onPrimary
            focus: true
            onClicked: view.viewModel.showLoginView()
        }
    }
}
