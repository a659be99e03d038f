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
