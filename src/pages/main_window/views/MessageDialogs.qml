// Takes no room: opens one dialog for every menu message that is published, and closes them all
// when the window closes.
import QtQuick
import QtQuick.Window
import Dormelo

Item {
    id: dialogs

    property MenuViewModel menu
    property bool active: true

    objectName: "messageDialogs"
    width: 0
    height: 0

    signal closeAll()

    Component {
        id: dialogComponent
        MessageDialog {}
    }

    Connections {
        target: dialogs.menu
        enabled: dialogs.active
        function onMessagePublished(message) {
            const dialog = dialogComponent.createObject(dialogs, { question: message }) as MessageDialog
            dialog.closed.connect(dialog.destroy)
            dialogs.closeAll.connect(dialog.close)
            dialog.open()
        }
    }

    Connections {
        target: dialogs.Window.window
        function onClosing() { dialogs.closeAll() }
    }
}
