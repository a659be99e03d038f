// The registration form: account, the practice data that patients see, the two consents.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: form

    property LoginViewModel viewModel

    objectName: "registerForm"
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: parent.width
        spacing: 4

        LoginHeadline {
            Layout.fillWidth: true
            text: "Bitte erstellen Sie einen Nutzer-Account, um mit der Einrichtung des Dormelo Decoder Tools zu beginnen."
        }
        Item { Layout.preferredHeight: 10 }
        Label {
            objectName: "registerTitle"
            text: "Registrierung"
            color: Theme.colors.onSurface
            font.pixelSize: 28
        }
        FieldRow {
            Layout.fillWidth: true
            label: "E-Mail:"
            message: form.viewModel.emailMessage
            messageName: "emailMessage"
            InputField {
                objectName: "registerEmailField"
                width: parent.width
                Accessible.name: "E-Mail"
                activeFocusOnTab: true
                focus: true
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                Component.onCompleted: text = form.viewModel.email
                onTextChanged: form.viewModel.email = text
            }
        }
        FieldRow {
            Layout.fillWidth: true
            label: "Password:"
            message: form.viewModel.passwordMessage
            messageName: "passwordMessage"
            InputField {
                objectName: "registerPasswordField"
                width: parent.width
                Accessible.name: "Password"
                activeFocusOnTab: true
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Component.onCompleted: text = form.viewModel.password
                onTextChanged: form.viewModel.password = text
            }
        }
        FieldRow {
            Layout.fillWidth: true
            label: "Password wiederholen:"
            InputField {
                objectName: "registerPasswordRepeatField"
                width: parent.width
                Accessible.name: "Password wiederholen"
                activeFocusOnTab: true
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Component.onCompleted: text = form.viewModel.passwordRepeat
                onTextChanged: form.viewModel.passwordRepeat = text
            }
        }
        Item { Layout.preferredHeight: 15 }
        Label {
            objectName: "patientAppHeading"
            Layout.fillWidth: true
            text: "Anzeige in der Patienten-App:"
            color: Theme.colors.onSurface
            font.pixelSize: 24
            wrapMode: Text.Wrap
        }
        FieldRow {
            Layout.fillWidth: true
            label: "Berufsbezeichnung:"
            message: form.viewModel.jobTitleMessage
            messageName: "jobTitleMessage"
            ComboBox {
                id: jobTitleBox
                objectName: "jobTitleBox"
                width: parent.width
                Accessible.name: "Berufsbezeichnung"
                activeFocusOnTab: true
                model: form.viewModel.jobTitles
                currentIndex: form.viewModel.jobTitleIndex
                displayText: currentIndex >= 0 ? currentText : ""
                // Space opens the list (the style's); Enter, Return and the Press action too. The
                // style acts on the key's release; with the list open, that takes the highlighted entry.
                Accessible.onPressAction: popup.open()
                Keys.onReleased: event => {
                    const opening = (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !event.isAutoRepeat && !popup.visible
                    if (opening)
                        popup.open()
                    event.accepted = opening
                }
                FocusRing {
                    targetRadius: 2
                    shown: jobTitleBox.visualFocus
                }
                onActivated: index => {
                    if (index >= 0)
                        form.viewModel.jobTitle = form.viewModel.jobTitles[index];
                }
            }
        }
        FieldRow {
            Layout.fillWidth: true
            label: "Anzeigename:"
            message: form.viewModel.displayNameMessage
            messageName: "displayNameMessage"
            InputField {
                objectName: "displayNameField"
                width: parent.width
                Accessible.name: "Anzeigename"
                activeFocusOnTab: true
                Component.onCompleted: text = form.viewModel.displayName
                onTextChanged: form.viewModel.displayName = text
            }
        }
        FieldRow {
            Layout.fillWidth: true
            label: "Adresse:"
            message: form.viewModel.addressMessage
            messageName: "addressMessage"
            InputField {
                objectName: "addressField"
                width: parent.width
                Accessible.name: "Adresse"
                activeFocusOnTab: true
                Component.onCompleted: text = form.viewModel.address
                onTextChanged: form.viewModel.address = text
            }
        }
        Item { Layout.preferredHeight: 10 }
        ConsentRow {
            Layout.fillWidth: true
            boxName: "tosCheckBox"
            linkName: "tosLink"
            checked: form.viewModel.isTosAccepted
            before: "Ich stimme hiermit den "
            linkText: "Nutzungsbedingungen (kostenpflichtig!)"
            after: " zu."
            onToggled: checked => form.viewModel.isTosAccepted = checked
            onLinkActivated: form.viewModel.visitTos()
        }
        Label {
            objectName: "tosMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: form.viewModel.tosMessage
            color: Theme.colors.error
            font.pixelSize: 12
        }
        ConsentRow {
            Layout.fillWidth: true
            boxName: "dataProcessingCheckBox"
            linkName: "dataProcessingLink"
            checked: form.viewModel.isDataProcessingAccepted
            before: "Ich stimme hiermit dem "
            linkText: "Auftragsverarbeitungsvertrag"
            after: " zu."
            onToggled: checked => form.viewModel.isDataProcessingAccepted = checked
            onLinkActivated: form.viewModel.visitDataprocessing()
        }
        Label {
            objectName: "dataProcessingMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: form.viewModel.dataProcessingMessage
            color: Theme.colors.error
            font.pixelSize: 12
        }
        Item { Layout.preferredHeight: 10 }
        FilledButton {
            objectName: "registerButton"
            Layout.fillWidth: true
            text: "Registrieren"
            onClicked: form.viewModel.registerClient()
        }
        FormErrorRow {
            objectName: "registerErrorRow"
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: form.viewModel.registerErrorText
            textName: "registerErrorText"
        }
        Item { Layout.preferredHeight: 15 }
        TextButton {
            objectName: "switchToLoginButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: form.width
            text: "Sie haben bereits einen Account? Loggen Sie sich hier ein!"
            labelColor: Theme.colors.primary
            onClicked: form.viewModel.switchView()
        }
        Item { Layout.preferredHeight: 20 }
    }
}
