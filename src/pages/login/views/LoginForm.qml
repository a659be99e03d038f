// The login form: e-mail, password, sign-in and the way to the registration.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: form

    property LoginViewModel viewModel

    objectName: "loginForm"
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        LoginHeadline {
            Layout.fillWidth: true
            text: "Bitte loggen Sie sich ein, um das Dormelo Decoder Tool nutzen zu können."
        }
        Item { Layout.preferredHeight: 10 }
        Label {
            objectName: "loginTitle"
            text: "Login"
            color: Theme.colors.onSurface
            font.pixelSize: 32
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.preferredWidth: form.width / 2
                text: "E-Mail:"
                color: Theme.colors.onSurface
                font.pixelSize: 14
            }
            InputField {
                id: emailField
                objectName: "emailField"
                Layout.preferredWidth: form.width / 2
                Accessible.name: "E-Mail"
                activeFocusOnTab: true
                focus: true
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                Component.onCompleted: text = form.viewModel.email
                onTextChanged: form.viewModel.email = text
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.preferredWidth: form.width / 2
                text: "Password:"
                color: Theme.colors.onSurface
                font.pixelSize: 14
            }
            InputField {
                id: passwordField
                objectName: "passwordField"
                Layout.preferredWidth: form.width / 2
                Accessible.name: "Password"
                activeFocusOnTab: true
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Component.onCompleted: text = form.viewModel.password
                onTextChanged: form.viewModel.password = text
                onAccepted: form.viewModel.login()
            }
        }
        Item { Layout.preferredHeight: 10 }
        FilledButton {
            objectName: "loginButton"
            Layout.fillWidth: true
            text: "Log in"
            onClicked: form.viewModel.login()
        }
        Item { Layout.preferredHeight: 15 }
        TextButton {
            objectName: "switchToRegisterButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: form.width
            text: "Noch keinen Account? Registrieren Sie sich hier!"
            labelColor: Theme.colors.primary
            onClicked: form.viewModel.switchView()
        }
        FormErrorRow {
            objectName: "loginErrorRow"
            Layout.fillWidth: true
            text: form.viewModel.loginErrorText
            textName: "loginErrorText"
        }
    }
}
