// The one window: shows the screen that the app-wide state calls for.
import QtQuick
import QtQuick.Controls
import Dormelo.Components
import Dormelo

DormeloWindow {
    id: window

    objectName: "mainWindow"
    title: "Dormelo Decoder Tool"
    width: 1100
    height: 800
    minimumWidth: 640
    minimumHeight: 480
    visible: true

    // The screen that the app-wide state calls for, built afresh whenever it changes.
    StateLoader {
        id: screens

        objectName: "screenLoader"
        anchors.fill: parent
        focus: true
        shows: MainAppViewModel.screen
        onBuild: screen => sourceComponent = content(screen)

        function content(screen: int): Component {
            switch (screen) {
            case MainAppViewModel.Login: return loginScreen
            case MainAppViewModel.WaitForValidation: return validationScreen
            case MainAppViewModel.Workflow: return workflowScreen
            default: return initialScreen
            }
        }

        Component { id: loginScreen; LoginScreen {} }
        Component { id: validationScreen; ValidationScreen {} }
        Component { id: workflowScreen; WorkflowScreen {} }
        Component { id: initialScreen; InitialScreen {} }
    }
}
