// The one window: shows the screen that the app-wide state calls for.
import QtQuick
import QtQuick.Controls
import Dormelo.Components
import Dormelo

DormeloWindow {
    id: window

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
            case MainAppViewModel.Workflow: return setSource(Qt.resolvedUrl("WorkflowScreen.qml"), { mainApp: mainAppViewModel })
            default: return setSource(Qt.resolvedUrl("InitialScreen.qml"), {})
            }
        }
    }
}
