// The main menu: the profile box and every entry. A click outside closes it; dialogs opened from
// it appear above it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    property MenuViewModel menu
    readonly property real boxWidth: (parent ? parent.width : 800) * 0.6

    objectName: "mainMenu"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 11
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)

    background: Rectangle {
        radius: 28
        color: Theme.colors.surfaceContainerHigh
    }

    // The one child fills the content area; the dialog takes its implicit size.
    ScrollView {
        anchors.fill: parent
        // Room for the focus ring of a control at the edge, which the clip would cut.
        padding: 5
        objectName: "menuScroll"
        implicitWidth: column.implicitWidth + leftPadding + rightPadding
        implicitHeight: column.implicitHeight + topPadding + bottomPadding
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: column
            width: Math.max(implicitWidth, parent ? parent.width : 0)
            spacing: 4

            // The profile box: a spinner until the account is loaded.
            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: dialog.boxWidth
                Layout.preferredHeight: dialog.menu.loaded ? profile.implicitHeight
                                        : dialog.menu.kind === MenuViewModel.LoadFailed ? failed.implicitHeight
                                        : spinner.implicitHeight

                BusyIndicator {
                    id: spinner
                    objectName: "profileSpinner"
                    anchors.centerIn: parent
                    visible: !dialog.menu.loaded && dialog.menu.kind !== MenuViewModel.LoadFailed
                    running: visible
                    Accessible.name: "Profil wird geladen"
                }

                ColumnLayout {
                    id: failed
                    anchors.fill: parent
                    visible: dialog.menu.kind === MenuViewModel.LoadFailed
                    Label {
                        objectName: "profileLoadFailed"
                        Layout.alignment: Qt.AlignHCenter
                        text: "Profil konnte nicht geladen werden."
                        color: Theme.colors.error
                        font.pixelSize: 14
                    }
                    OutlinedButton {
                        objectName: "profileRetry"
                        Layout.alignment: Qt.AlignHCenter
                        text: "Erneut laden"
                        onClicked: dialog.menu.load()
                    }
                }

                Rectangle {
                    id: profileBox
                    objectName: "profileBox"
                    anchors.fill: parent
                    visible: dialog.menu.loaded
                    radius: 12
                    color: Theme.colors.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Profil: " + dialog.menu.jobTitle + ", " + dialog.menu.name + ", " + dialog.menu.address

                    ColumnLayout {
                        id: profile
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 2
                        implicitHeight: childrenRect.height + 32
                        Label {
                            text: "Profil:"
                            font.bold: true
                            font.pixelSize: 16
                            color: Theme.colors.onPrimary
                        }
                        Label {
                            objectName: "profileJobTitle"
                            text: dialog.menu.jobTitle
                            color: Theme.colors.onPrimary
                            font.pixelSize: 14
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        Label {
                            objectName: "profileName"
                            text: dialog.menu.name
                            color: Theme.colors.onPrimary
                            font.pixelSize: 14
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        Label {
                            objectName: "profileAddress"
                            text: dialog.menu.address
                            color: Theme.colors.onPrimary
                            font.pixelSize: 14
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            TextButton {
                objectName: "menuCreateHandout"
                Layout.alignment: Qt.AlignHCenter
                text: "Patienten Anleitung erstellen"
                onClicked: dialog.menu.createHandout()
            }
            TextButton {
                objectName: "menuDefaultExportPath"
                Layout.alignment: Qt.AlignHCenter
                text: "Standardspeicherort festlegen"
                onClicked: dialog.openDialog(exportPathComponent)
            }
            TextButton {
                objectName: "menuGdtSettings"
                Layout.alignment: Qt.AlignHCenter
                text: "Praxissoftware (GDT)"
                onClicked: dialog.openDialog(gdtSettingsComponent)
            }
            MenuDivider {
                width: dialog.boxWidth
            }
            TextButton {
                objectName: "menuGenerateKeys"
                Layout.alignment: Qt.AlignHCenter
                text: "Neue Schlüssel generieren"
                onClicked: dialog.menu.generateKeys()
            }
            // Until a backup of it is written, the pair lives only in this computer's keyring.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                TextButton {
                    objectName: "menuExportKeys"
                    text: "Schlüssel exportieren"
                    onClicked: dialog.menu.exportKeys()
                }
                MenuIcon {
                    visible: backupMissing.visible
                    kind: "warning"
                    color: Theme.colors.error
                    Accessible.ignored: true
                }
                Label {
                    id: backupMissing
                    objectName: "menuBackupMissing"
                    visible: dialog.menu.keyPairNotBackedUp
                    text: "Ihr Schlüsselpaar ist noch nicht gesichert."
                    color: Theme.colors.error
                    font.pixelSize: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            TextButton {
                objectName: "menuImportKeys"
                Layout.alignment: Qt.AlignHCenter
                text: "Schlüssel importieren"
                onClicked: dialog.menu.importKeys()
            }
            MenuDivider {
                width: dialog.boxWidth
            }
            TextButton {
                objectName: "menuTerms"
                Layout.alignment: Qt.AlignHCenter
                text: "Allgemeine Geschäftsbedingungen"
                onClicked: dialog.menu.visitTos()
            }
            TextButton {
                objectName: "menuDataProcessing"
                Layout.alignment: Qt.AlignHCenter
                text: "Auftragsverarbeitung"
                onClicked: dialog.menu.visitDataprocessing()
            }
            TextButton {
                objectName: "menuChangePassword"
                Layout.alignment: Qt.AlignHCenter
                text: "Passwort ändern"
                onClicked: dialog.openDialog(passwordResetComponent, { menu: dialog.menu })
            }
            TextButton {
                objectName: "menuLogout"
                Layout.alignment: Qt.AlignHCenter
                text: "Logout"
                onClicked: {
                    dialog.menu.logout()
                    dialog.close()
                }
            }
            TextButton {
                objectName: "menuAbout"
                Layout.alignment: Qt.AlignHCenter
                text: "Über diese App"
                // The box shows the loaded version; while loading there is nothing to show.
                onClicked: {
                    if (dialog.menu.loaded)
                        dialog.openDialog(aboutComponent, { version: dialog.menu.appVersion })
                }
            }
        }
    }

    component MenuDivider: Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: width
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        height: 1
        color: Theme.colors.outlineVariant
    }

    Component {
        id: exportPathComponent
        DefaultExportPathDialog {}
    }
    Component {
        id: gdtSettingsComponent
        GdtSettingsDialog {}
    }
    Component {
        id: passwordResetComponent
        PasswordResetDialog {}
    }
    Component {
        id: aboutComponent
        AboutDialog {}
    }

    // Each opening builds the dialog anew and drops it once closed. It lives in the overlay, not in
    // the menu, so that it stays when the menu closes.
    function openDialog(component: Component, properties: var): Dialog {
        const opened = component.createObject(dialog.parent, properties ?? {}) as Dialog
        opened.closed.connect(opened.destroy)
        opened.open()
        return opened
    }

    onOpened: column.children[1].forceActiveFocus()
}
