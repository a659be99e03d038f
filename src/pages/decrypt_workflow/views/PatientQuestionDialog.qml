// The question before a new request replaces the patient shown, whose diary was not handed over.
// It is open exactly while the holder asks, and opens on "Abbrechen": the old patient stays.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    property WorkflowViewModel workflow
    readonly property string question: workflow ? workflow.patientQuestion : ""

    objectName: "patientQuestionDialog"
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
        objectName: "patientQuestion"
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
                objectName: "patientQuestionCancel"
                text: "Abbrechen"
                onClicked: dialog.workflow.answerPatientQuestion(false)
            }
            TextButton {
                objectName: "patientQuestionConfirm"
                text: "Patient wechseln"
                onClicked: dialog.workflow.answerPatientQuestion(true)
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
        // Escape, or anything else that closes it while the question stands, keeps the patient.
        if (question !== "")
            workflow.answerPatientQuestion(false)
    }
}
