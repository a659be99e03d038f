// The open containers, from two on: one entry per file with its state, the one shown below marked.
// Tab reaches each entry and its "Schließen"; the arrow keys move through the entries and show the
// one they reach. "Alle speichern" writes every decrypted spreadsheet into the default folder.
import QtQuick
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ListEntry {
    id: widget

    property WorkflowViewModel workflow

    objectName: "containerList"
    title: "Geöffnete Dateien:"
    titleLabel.objectName: "containerListTitle"

    ListView {
        objectName: "containerListView"
        PatientData.shown: true
        Layout.fillWidth: true
        Layout.preferredHeight: contentHeight
        interactive: false
        model: widget.workflow.containers
        Accessible.role: Accessible.List
        Accessible.name: "Geöffnete Dateien"
        delegate: ContainerEntry {}
    }

    Item {
        Layout.preferredHeight: 10
    }
    FilledButton {
        objectName: "saveAllButton"
        Layout.fillWidth: true
        text: "Alle speichern"
        enabled: widget.workflow.canSaveAll
        onClicked: widget.workflow.saveAll()
    }
}
