// Saving the spreadsheet: "Speichern" across the full width, and the tick that makes the chosen
// folder the default export folder.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ListEntry {
    id: widget

    property WorkflowViewModel workflow

    objectName: "saveFileWidget"
    title: "Speichern Sie die Datei:"
    titleLabel.objectName: "saveTitle"

    Item {
        Layout.preferredHeight: 10
    }
    FilledButton {
        objectName: "saveButton"
        Layout.fillWidth: true
        text: "Speichern"
        onClicked: widget.workflow.selected.saveFile()
    }
    // Only on the physician's word: the tool cannot know that the container is the patient's.
    Item {
        Layout.preferredHeight: 10
        visible: handOverButton.visible
    }
    FilledButton {
        id: handOverButton
        objectName: "handOverButton"
        Layout.fillWidth: true
        visible: widget.workflow.selected.canHandOver
        text: "An Praxissoftware übergeben"
        onClicked: widget.workflow.selected.handOver()
    }
    Item {
        Layout.preferredHeight: 10
    }
    RowLayout {
        spacing: 4
        TickBox {
            id: overrideBox
            objectName: "overrideDefaultCheckBox"
            Accessible.name: "Standartspeicherort überschreiben"
            activeFocusOnTab: true
            checked: widget.workflow.selected.overrideDefault
            onToggled: {
                // Only a tick counts; the holder's state then drives the box again.
                widget.workflow.selected.overrideDefault = checkState === Qt.Checked
                checked = Qt.binding(() => widget.workflow.selected.overrideDefault)
            }
        }
        Label {
            objectName: "overrideDefaultLabel"
            text: "Standartspeicherort überschreiben"
            color: Theme.colors.onSurface
            font.pixelSize: 14
        }
    }
}
