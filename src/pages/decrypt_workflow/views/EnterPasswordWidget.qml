// The birth-date entry of a password container: label, text entry and "Entschlüsseln" in 1 : 2 : 2.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ListEntry {
    id: widget

    property WorkflowViewModel workflow

    // The entry shows what was typed for the container shown, also when the list shows another.
    readonly property string shownPath: widget.workflow ? widget.workflow.selected.filePath : ""

    objectName: "enterPasswordWidget"
    title: "Bitte geben Sie das Geburtsdatum des Partienten ein:"
    titleLabel.objectName: "passwordTitle"

    onShownPathChanged: birthDateField.text = widget.workflow.selected.password
    Component.onCompleted: birthDateField.text = widget.workflow.selected.password

    Row {
        id: row
        Layout.fillWidth: true
        readonly property real unit: width / 5

        Label {
            objectName: "birthDateLabel"
            width: row.unit
            height: birthDateField.height
            verticalAlignment: Text.AlignVCenter
            text: "Geburtsdatum:"
            color: Theme.colors.onSurface
            font.pixelSize: 14
        }
        Item {
            width: 2 * row.unit
            height: birthDateField.height
            InputField {
                id: birthDateField
                objectName: "birthDateField"
                PatientData.shown: true
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: "Geburtsdatum"
                activeFocusOnTab: true
                echoMode: TextInput.Normal
                placeholderText: "TT.MM.JJJJ"
                // Every change goes to the holder, so Enter and Return decrypt what was typed.
                onTextEdited: widget.workflow.selected.password = text
                onAccepted: widget.workflow.selected.decrypt()
            }
        }
        FilledButton {
            objectName: "decryptButton"
            width: 2 * row.unit
            anchors.verticalCenter: birthDateField.parent.verticalCenter
            text: "Entschlüsseln"
            onClicked: widget.workflow.selected.decrypt()
        }
    }
}
