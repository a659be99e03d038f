// The app bar of the workflow screen and of the e-mail verification notice: the title, the back
// arrow (verification notice), the key warning and the menu button. It owns the menu's state
// holder, which loads as soon as the bar is built.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

ToolBar {
    id: bar

    property bool showMenu: true
    property bool showKeyWarning: true
    // On the verification notice; pressing it signs out, which leads to the login page.
    property bool showBack: MainAppViewModel.screen === MainAppViewModel.WaitForValidation
    readonly property alias menu: menuViewModel
    // The key warning: only with the menu, and only while the key pair is missing or differs.
    readonly property bool keyWarningShown: showMenu && showKeyWarning
                                            && (menuViewModel.keyPairOutOfSync || menuViewModel.keyPairMissing)
    signal backClicked()

    objectName: "appBar"
    implicitHeight: 64
    background: Rectangle {
        color: Theme.colors.surface
    }

    MenuViewModel {
        id: menuViewModel
        objectName: "menuViewModel"
    }

    MessageDialogs {
        id: messageDialogs
        menu: menuViewModel
        active: bar.showMenu
    }

    Component {
        id: menuComponent
        Menu {}
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        IconButton {
            objectName: "appBarBack"
            visible: bar.showBack
            Accessible.name: "Zurück"
            activeFocusOnTab: true
            contentItem: MenuIcon {
                kind: "back"
                color: Theme.colors.onSurface
            }
            onClicked: {
                bar.backClicked()
                menuViewModel.logout()
            }
        }
        Label {
            objectName: "appBarTitle"
            text: "Dormelo Decoder Tool"
            color: Theme.colors.primary
            font.pixelSize: 32
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        IconButton {
            id: keyWarning
            objectName: "keyWarningButton"
            visible: bar.keyWarningShown
            readonly property string tip: "Schlüsselpaar ist nicht "
                                          + (menuViewModel.keyPairOutOfSync ? "synchronisiert" : "vorhanden")
            Accessible.name: tip
            activeFocusOnTab: true
            ToolTip.text: tip
            ToolTip.visible: hovered || visualFocus
            ToolTip.delay: 300
            contentItem: MenuIcon {
                kind: "warning"
                color: Theme.dark ? Theme.colors.errorContainer : Theme.colors.error
            }
            onClicked: {
                if (menuViewModel.keyPairOutOfSync)
                    menuViewModel.showOutOfSyncDialog()
                else
                    menuViewModel.showNoKeysDialog()
            }
        }
        IconButton {
            objectName: "menuButton"
            visible: bar.showMenu
            Accessible.name: "Menü"
            activeFocusOnTab: true
            ToolTip.text: "Menü"
            ToolTip.visible: hovered
            ToolTip.delay: 300
            contentItem: MenuIcon {
                kind: "menu"
                color: Theme.colors.onSurface
            }
            onClicked: bar.openMenu()
        }
    }

    function openMenu(): Menu {
        const dialog = menuComponent.createObject(bar, { menu: menuViewModel }) as Menu
        // A message above the menu belongs to it: it goes with the menu, as "Abbrechen" takes it.
        dialog.closed.connect(messageDialogs.closeAll)
        dialog.closed.connect(dialog.destroy)
        dialog.open()
        return dialog
    }
}
