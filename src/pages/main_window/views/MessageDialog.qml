// One menu message as an alert: title, text, the confirm button and, mostly, "Abbrechen". Its
// buttons and Escape close it, a click outside does not. However it closes, the message goes with
// it: closed without an answer, it is cancelled.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    // The menu message it shows and answers (a menuQuestion); the reason of a failure is shown
    // beneath the text.
    property var question
    // Set by the buttons, which answer the message themselves.
    property bool answered: false

    objectName: "messageDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnEscape
    width: Math.min(560, parent ? parent.width - 48 : 560)
    padding: 24
    topPadding: 8

    background: Rectangle {
        radius: 28
        color: Theme.colors.surfaceContainerHigh
    }

    header: Label {
        objectName: "messageTitle"
        text: dialog.question.title
        color: Theme.colors.onSurface
        font.pixelSize: 28
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 8
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    contentItem: Label {
        objectName: "messageText"
        text: dialog.question.text + (dialog.question.reason ? "\n\n" + dialog.question.reason : "")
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
                objectName: "messageCancel"
                visible: !dialog.question.hideCancel
                text: "Abbrechen"
                onClicked: {
                    dialog.answered = true
                    dialog.question.cancel()
                    dialog.close()
                }
            }
            TextButton {
                id: confirm
                objectName: "messageConfirm"
                text: dialog.question.confirmLabel
                labelColor: dialog.question.isWarning ? Theme.colors.error : Theme.colors.primary
                onClicked: {
                    const question = dialog.question
                    dialog.answered = true
                    dialog.close()
                    question.confirm()
                }
            }
        }
    }

    // A question whose confirm button is a warning can destroy keys: a Space or Enter meant for
    // something else must only cancel it.
    onOpened: (dialog.question.isWarning && cancel.visible ? cancel : confirm).forceActiveFocus()
    // A message closed by Escape or with the window is no longer on screen; left current, it would
    // count as shown, so it goes as "Abbrechen" would take it.
    onClosed: {
        if (!dialog.answered)
            dialog.question.cancel()
    }
}
