// The one window: shows the screen that the app-wide state calls for.
import QtQuick
import QtQuick.Controls
import Dormelo.Components
import Dormelo

DormeloWindow {
    id: window

    // The container named on the command line, or "", and any one handed to the running window.
    property string filePath: ""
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
    Loader {
        id: screens

        readonly property int screen: mainAppViewModel.screen

        objectName: "screenLoader"
        anchors.fill: parent
        focus: true
        onScreenChanged: show()
        Component.onCompleted: show()

        function show() {
            switch (screen) {
            case MainAppViewModel.Login: return setSource(Qt.resolvedUrl("LoginScreen.qml"), { mainApp: mainAppViewModel })
            case MainAppViewModel.WaitForValidation: return setSource(Qt.resolvedUrl("ValidationScreen.qml"), { mainApp: mainAppViewModel })
            case MainAppViewModel.Workflow: return setSource(Qt.resolvedUrl("WorkflowScreen.qml"), { mainApp: mainAppViewModel, filePath: window.filePath })
            default: return setSource(Qt.resolvedUrl("InitialScreen.qml"), {})
            }
        }
    }

    // A container handed to the running window opens on the workflow screen; on another screen it
    // waits there until that screen is built.
    onFilePathChanged: {
        const workflow = screens.item as WorkflowScreen
        if (workflow)
            workflow.filePath = filePath
    }
}
