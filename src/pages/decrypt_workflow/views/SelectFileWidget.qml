// Choosing a container: the button that opens the file dialog, and the chosen file's path.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ListEntry {
    id: widget

    property WorkflowViewModel workflow

    objectName: "selectFileWidget"
    title: "Bitte wählen Sie eine .nocta Datei:"
    titleLabel.objectName: "selectFileTitle"

    // One row that wraps when narrow.
    Flow {
        Layout.fillWidth: true
        spacing: 20

        FilledButton {
            id: chooseButton
            objectName: "chooseFileButton"
            text: "Datei wählen"
            enabled: !widget.workflow.loading
            onClicked: widget.workflow.openFilePicker()
        }
        Label {
            objectName: "filePathLabel"
            PatientData.shown: true
            height: chooseButton.height
            width: Math.min(implicitWidth, parent.width)
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WrapAnywhere
            text: widget.workflow.selected.filePath !== "" ? widget.workflow.selected.filePath : "Keine Datei gewählt"
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 14
            Accessible.name: text
        }
    }
}
