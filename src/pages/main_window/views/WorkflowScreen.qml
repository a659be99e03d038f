// The decrypt workflow page over the sponsor banner.
import QtQuick
import QtQuick.Controls
import Dormelo

Item {
    id: screen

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
        }
    }
}
