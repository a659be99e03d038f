// The decrypt workflow page: builds the page's state holder, which opens the start-up container at
// once, and shows it. The holder is closed when the page goes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo

Item {
    id: page

    // The container named on the command line, or "".
    property string filePath: ""
    property MainAppViewModel mainApp: null
    readonly property alias workflow: workflowViewModel

    objectName: "decryptWorkFlowPage"
    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight

    WorkflowViewModel {
        id: workflowViewModel
        objectName: "workflowViewModel"
        startFilePath: page.filePath
    }

    DecryptWorkflowPageView {
        id: view
        anchors.fill: parent
        workflow: workflowViewModel
        mainApp: page.mainApp
    }

    // A container dropped anywhere on the page opens as if it had been chosen; anything else is
    // refused in the status line. Taken as a copy, so the file stays where it was. No drop while a
    // file is being opened, as the file choice is disabled then.
    DropArea {
        objectName: "containerDropArea"
        anchors.fill: parent
        enabled: !workflowViewModel.loading
        onEntered: drag => drag.accept(Qt.CopyAction)
        onDropped: drop => {
            workflowViewModel.openDropped(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }
}
