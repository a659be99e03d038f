// The question before a save replaces an existing file. It is open exactly while the holder asks;
// it opens on "Abbrechen", since replacing loses the file that is there. For "Alle speichern" it
// also offers "Überspringen", and "Abbrechen" stops saving the rest.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    property WorkflowViewModel workflow
    readonly property string question: workflow ? workflow.replaceQuestion : ""

    objectName: "replaceFileDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnEscape
    width: Math.min(560, parent ? parent.width - 48 : 560)
    padding: 24

    background: Rectangle {
        radius: 28
        color: Theme.colors.surfaceContainerHigh
    }

    contentItem: Label {
        objectName: "replaceFileQuestion"
        PatientData.shown: true
        text: dialog.question
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: 14
        wrapMode: Text.Wrap
        Accessible.name: text
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 24
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            spacing: 8

            TextButton {
                id: cancel
                objectName: "replaceFileCancel"
                text: "Abbrechen"
                onClicked: dialog.workflow.declineReplace()
            }
            // Only for "Alle speichern": this file stays, the others are still saved.
            TextButton {
                objectName: "replaceFileSkip"
                text: "Überspringen"
                visible: dialog.workflow !== null && dialog.workflow.replaceOffersSkip
                onClicked: dialog.workflow.skipReplace()
            }
            TextButton {
                objectName: "replaceFileConfirm"
                text: "Ersetzen"
                labelColor: Theme.colors.error
                onClicked: dialog.workflow.confirmReplace()
            }
        }
    }

    onQuestionChanged: question !== "" ? open() : close()
    Component.onCompleted: if (question !== "") open()
    // As from the keyboard, so the focus shows.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        // Otherwise the next question would give it the focus back without showing it.
        cancel.focus = false
        // Escape, or anything else that closes it while the question stands, declines.
        if (question !== "")
            workflow.declineReplace()
    }
}
