// The decrypt workflow page over the sponsor banner.
import QtQuick
import QtQuick.Controls
import Dormelo

Item {
    id: screen

    property MainAppViewModel mainApp
    // The container to open: named at start-up or handed to the running window.
    property string filePath: ""
    // Containers handed over before this screen was built.
    property var filePaths: []

    objectName: "workflowScreen"

    // The banner lies beneath the page; the page is drawn over it where they overlap.
    Advertisement {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
    }
    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        DecryptWorkFlowPage {
            width: screen.width
            filePath: screen.filePath
            filePaths: screen.filePaths
            mainApp: screen.mainApp
        }
    }
}
