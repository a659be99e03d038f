// The decrypt workflow page over the sponsor banner.
import QtQuick
import QtQuick.Controls
import Dormelo

Item {
    id: screen

    property MainAppViewModel mainApp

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
            id: page

            width: screen.width
            mainApp: screen.mainApp
            // The containers handed to the window before this screen was built, the one named at
            // start-up first.
            workflow.startFilePaths: HandOver.take()
        }
    }
    // A container handed to the window now opens beside those open.
    Connections {
        target: HandOver
        function onArrived() {
            for (const path of HandOver.take())
                page.workflow.openFile(path)
        }
    }
}
