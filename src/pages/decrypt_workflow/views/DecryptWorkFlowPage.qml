// The decrypt workflow page: builds the page's state holder, which opens the start-up container at
// once, and shows it. The holder is closed when the page goes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo

Item {
    id: page

    readonly property alias workflow: workflowViewModel

    objectName: "decryptWorkFlowPage"
    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight

    WorkflowViewModel {
        id: workflowViewModel
        objectName: "workflowViewModel"
    }

    DecryptWorkflowPageView {
        id: view
        anchors.fill: parent
        workflow: workflowViewModel
    }

    // Containers dropped anywhere on the page open as if they had been chosen; anything else is
    // refused or named in a notice. Taken as a copy, so the files stay where they were. No drop
    // while the file dialog is open.
    DropArea {
        objectName: "containerDropArea"
        anchors.fill: parent
        enabled: !workflowViewModel.picking
        onEntered: drag => drag.accept(Qt.CopyAction)
        onDropped: drop => {
            workflowViewModel.openDropped(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }
}
