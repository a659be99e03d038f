// The one window: shows the screen that the app-wide state calls for.
import QtQuick
import QtQuick.Controls
import Dormelo
import "qrc:/dormelo/components"

DormeloWindow {
    id: window

    // The container named on the command line, or "".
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

    contentLoader.sourceComponent: {
        switch (mainAppViewModel.screen) {
        case "login": return loginScreen
        case "waitForValidation": return validationScreen
        case "workflow": return workflowScreen
        default: return initialScreen
        }
    }

    Component {
        id: initialScreen
        ProgressView {
            text: "Initialisierung läuft ..."
        }
    }

    Component {
        id: loginScreen
        ScrollView {
            objectName: "loginScreen"
            contentWidth: availableWidth
            Loader {
                width: parent.width
                Component.onCompleted: setSource("qrc:/dormelo/login/LoginPage.qml", { "mainApp": mainAppViewModel })
            }
        }
    }

    Component {
        id: validationScreen
        ScrollView {
            objectName: "validationScreen"
            contentWidth: availableWidth
            WaitForValidationView {
                width: parent.width
                mainApp: mainAppViewModel
            }
        }
    }

    Component {
        id: workflowScreen
        Item {
            objectName: "workflowScreen"
            // The banner lies beneath the page; the page is drawn over it where they overlap.
            Loader {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 20
                anchors.bottomMargin: 20
                Component.onCompleted: setSource("qrc:/dormelo/decrypt_workflow/Advertisement.qml", {})
            }
            ScrollView {
                anchors.fill: parent
                contentWidth: availableWidth
                Loader {
                    width: parent.width
                    Component.onCompleted: setSource("qrc:/dormelo/decrypt_workflow/DecryptWorkFlowPage.qml", { "filePath": window.filePath, "mainApp": mainAppViewModel })
                }
            }
        }
    }
}
