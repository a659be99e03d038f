// One menu message as an alert: title, text, the confirm button and, mostly, "Abbrechen". Only its
// buttons close it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo
import "qrc:/dormelo/components"

Dialog {
    id: dialog

    property MenuViewModel menu
    property string messageType
    // Why a failure happened, beneath the text; empty for every other message.
    property string reason
    readonly property var content: menu ? menu.message(messageType) : ({})

    objectName: "messageDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.NoAutoClose
    width: Math.min(560, parent ? parent.width - 48 : 560)
    padding: 24
    topPadding: 8

    background: Rectangle {
        radius: 28
        color: theme.colors.surfaceContainerHigh
    }

    header: Label {
        objectName: "messageTitle"
        text: dialog.content.title || ""
        color: theme.colors.onSurface
        font.pixelSize: 28
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 8
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    contentItem: Label {
        objectName: "messageText"
        text: (dialog.content.text || "") + (dialog.reason ? "\n\n" + dialog.reason : "")
        color: theme.colors.onSurfaceVariant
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
                visible: !dialog.content.hideCancel
                text: dialog.content.cancelLabel || ""
                onClicked: {
                    dialog.menu.back()
                    dialog.close()
                }
            }
            TextButton {
                id: confirm
                objectName: "messageConfirm"
                text: dialog.content.confirmLabel || ""
                labelColor: dialog.content.isWarning ? theme.colors.error : theme.colors.primary
                onClicked: {
                    // The message stays the current state while its action starts: that is how
                    // the holder knows the question was confirmed.
                    const menu = dialog.menu
                    const type = dialog.messageType
                    dialog.close()
                    menu.confirmMessage(type)
                }
            }
        }
    }

    // A question whose confirm button is a warning can destroy keys: a Space or Enter meant for
    // something else must only cancel it.
    onOpened: (dialog.content.isWarning && cancel.visible ? cancel : confirm).forceActiveFocus()
}
