// The one window: shows the screen that the app-wide state calls for.
import QtQuick
import QtQuick.Controls
import Dormelo.Components
import Dormelo

DormeloWindow {
    id: window

    // The container named on the command line, or "", and any one handed to the running window.
    property string filePath: ""
    // Containers handed over while another screen was shown: the workflow screen opens them all.
    property var waitingPaths: []
    readonly property alias mainApp: mainAppViewModel

    objectName: "mainWindow"
    title: "Dormelo Decoder Tool"
    width: 1100
    height: 800
    minimumWidth: 640
    minimumHeight: 480
    visible: true

    MainAppViewModel {
        id: mainAppViewModel
    }

    // The screen that the app-wide state calls for, built afresh whenever it changes.
    StateLoader {
        id: screens

        objectName: "screenLoader"
        anchors.fill: parent
        focus: true
        shows: mainAppViewModel.screen
        onBuild: screen => {
            switch (screen) {
            case MainAppViewModel.Login: return setSource(Qt.resolvedUrl("LoginScreen.qml"), { mainApp: mainAppViewModel })
            case MainAppViewModel.WaitForValidation: return setSource(Qt.resolvedUrl("ValidationScreen.qml"), { mainApp: mainAppViewModel })
            case MainAppViewModel.Workflow: return showWorkflow()
            default: return setSource(Qt.resolvedUrl("InitialScreen.qml"), {})
            }
        }

        function showWorkflow() {
            const waiting = window.waitingPaths
            window.waitingPaths = []
            setSource(Qt.resolvedUrl("WorkflowScreen.qml"), { mainApp: mainAppViewModel, filePath: window.filePath, filePaths: waiting })
        }
    }

    // A container handed to the running window opens on the workflow screen, beside those open
    // there; on another screen it waits, with any others handed over meanwhile, until that screen
    // is built.
    onFilePathChanged: {
        const workflow = screens.item as WorkflowScreen
        if (workflow)
            workflow.filePath = filePath
        else if (filePath !== "")
            waitingPaths = waitingPaths.concat([filePath])
    }
}
