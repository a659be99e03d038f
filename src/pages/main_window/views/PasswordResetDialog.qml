// Asks the server for a password-reset e-mail. Nothing is confirmed afterwards.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    property MenuViewModel menu

    objectName: "passwordResetDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.max(280, (parent ? parent.width : 1000) * 0.3)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    padding: 19

    background: Rectangle {
        radius: 28
        color: Theme.colors.surfaceContainerHigh
    }

    // The one child fills the content area; the dialog takes its implicit size.
    ScrollView {
        anchors.fill: parent
        // Room for the focus ring of a control at the edge, which the clip would cut.
        padding: 5
        contentWidth: availableWidth
        implicitHeight: column.implicitHeight + topPadding + bottomPadding
        clip: true

        ColumnLayout {
            id: column
            width: parent ? parent.width : implicitWidth
            spacing: 16

            Label {
                objectName: "passwordResetTitle"
                Layout.fillWidth: true
                text: "Passwort zurücksetzen"
                color: Theme.colors.onSurface
                font.pixelSize: 28
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "passwordResetText"
                Layout.fillWidth: true
                text: "Um Ihr Passwort zurückzusetzen, fordern Sie eine Passwortänderungs-E-Mail an."
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            FilledButton {
                id: request
                objectName: "passwordResetRequest"
                Layout.alignment: Qt.AlignHCenter
                text: "E-Mail anfordern"
                onClicked: {
                    dialog.menu.requestPasswordReset()
                    dialog.close()
                }
            }
        }
    }

    onOpened: request.forceActiveFocus()
}
