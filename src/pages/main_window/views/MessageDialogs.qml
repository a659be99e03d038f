// Takes no room: opens one dialog for every menu message that is published.
import QtQuick
import Dormelo

Item {
    id: dialogs

    property MenuViewModel menu
    property bool active: true

    objectName: "messageDialogs"
    width: 0
    height: 0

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
            dialog.open()
        }
    }
}
