// The connection to the practice software (GDT): exchange folder, GDT-IDs and file-name
// abbreviations of both sides, and the character set of results whose request named none. Stored by
// "Speichern" only; every opening gets a fresh state holder.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    readonly property GdtSettingsViewModel viewModel: GdtSettingsViewModel {
        objectName: "gdtSettingsViewModel"
        onSavedChanged: if (saved) dialog.close()
    }

    objectName: "gdtSettingsDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.min(560, parent ? parent.width - 32 : 560)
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
            spacing: 12

            Label {
                objectName: "gdtSettingsTitle"
                Layout.fillWidth: true
                text: "Praxissoftware (GDT)"
                color: Theme.colors.onSurface
                font.pixelSize: 28
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "gdtSettingsText"
                Layout.fillWidth: true
                text: "Die Praxissoftware legt die Anforderung für einen Patienten im Austauschordner ab und "
                      + "liest dort das Ergebnis ein. Ohne Austauschordner arbeitet das Programm allein. Der "
                      + "Pfad einer übergebenen Tabelle darf höchstens 60 Zeichen lang sein: wählen Sie einen "
                      + "kurzen Ablageordner."
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            BusyIndicator {
                objectName: "gdtSettingsSpinner"
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.viewModel.loading
                running: visible
                Accessible.name: "Einstellungen werden geladen"
            }
            Label {
                objectName: "gdtSettingsFolder"
                Layout.fillWidth: true
                visible: !dialog.viewModel.loading
                text: dialog.viewModel.exchangeFolder !== "" ? "Austauschordner: " + dialog.viewModel.exchangeFolder
                                                             : "Kein Austauschordner festgelegt"
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
                Accessible.name: text
            }
            RowLayout {
                visible: !dialog.viewModel.loading
                spacing: 8
                OutlinedButton {
                    id: selectFolder
                    objectName: "gdtSettingsSelectFolder"
                    text: "Ordner auswählen"
                    onClicked: dialog.viewModel.selectFolder()
                }
                TextButton {
                    objectName: "gdtSettingsClearFolder"
                    visible: dialog.viewModel.exchangeFolder !== ""
                    text: "Ordner entfernen"
                    onClicked: dialog.viewModel.clearFolder()
                }
            }
            Label {
                objectName: "gdtSettingsSpreadsheetFolder"
                Layout.fillWidth: true
                visible: !dialog.viewModel.loading
                text: dialog.viewModel.spreadsheetFolder !== ""
                      ? "Ablage der Tabellen: " + dialog.viewModel.spreadsheetFolder
                      : "Ablage der Tabellen: Standardspeicherort"
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
                Accessible.name: text
            }
            RowLayout {
                visible: !dialog.viewModel.loading
                spacing: 8
                OutlinedButton {
                    objectName: "gdtSettingsSelectSpreadsheetFolder"
                    text: "Ablageordner auswählen"
                    onClicked: dialog.viewModel.selectSpreadsheetFolder()
                }
                TextButton {
                    objectName: "gdtSettingsClearSpreadsheetFolder"
                    visible: dialog.viewModel.spreadsheetFolder !== ""
                    text: "Standardspeicherort verwenden"
                    onClicked: dialog.viewModel.clearSpreadsheetFolder()
                }
            }
            GridLayout {
                visible: !dialog.viewModel.loading
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 8

                FieldLabel { text: "GDT-ID dieses Programms" }
                Field {
                    objectName: "gdtSettingsToolId"
                    Accessible.name: "GDT-ID dieses Programms"
                    maximumLength: 8
                    text: dialog.viewModel.toolId
                    onTextEdited: dialog.viewModel.toolId = text
                    // Enter stores the form, as the button does.
                    onAccepted: dialog.viewModel.save()
                }
                FieldLabel { text: "GDT-ID der Praxissoftware" }
                Field {
                    objectName: "gdtSettingsPvsId"
                    Accessible.name: "GDT-ID der Praxissoftware"
                    maximumLength: 8
                    text: dialog.viewModel.pvsId
                    onTextEdited: dialog.viewModel.pvsId = text
                    // Enter stores the form, as the button does.
                    onAccepted: dialog.viewModel.save()
                }
                FieldLabel { text: "Kürzel dieses Programms" }
                Field {
                    objectName: "gdtSettingsToolAbbreviation"
                    Accessible.name: "Kürzel dieses Programms"
                    maximumLength: 4
                    text: dialog.viewModel.toolAbbreviation
                    onTextEdited: dialog.viewModel.toolAbbreviation = text
                    // Enter stores the form, as the button does.
                    onAccepted: dialog.viewModel.save()
                }
                FieldLabel { text: "Kürzel der Praxissoftware" }
                Field {
                    objectName: "gdtSettingsPvsAbbreviation"
                    Accessible.name: "Kürzel der Praxissoftware"
                    maximumLength: 4
                    text: dialog.viewModel.pvsAbbreviation
                    onTextEdited: dialog.viewModel.pvsAbbreviation = text
                    // Enter stores the form, as the button does.
                    onAccepted: dialog.viewModel.save()
                }
            }
            TickBox {
                objectName: "gdtSettingsAnsi"
                Layout.fillWidth: true
                visible: !dialog.viewModel.loading
                text: "Ergebnisse in ANSI (ISO 8859-1) statt IBM-PC (437)"
                Accessible.name: text
                checked: dialog.viewModel.ansiResults
                onToggled: dialog.viewModel.ansiResults = checked
            }
            Label {
                objectName: "gdtSettingsAnsiNote"
                Layout.fillWidth: true
                visible: !dialog.viewModel.loading
                text: "Gilt, wenn die Anforderung keinen Zeichensatz nennt; sonst antwortet das Programm in ihrem."
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            Label {
                objectName: "gdtSettingsProblem"
                Layout.fillWidth: true
                visible: dialog.viewModel.problem !== ""
                text: dialog.viewModel.problem
                textFormat: Text.PlainText
                color: Theme.colors.error
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                TextButton {
                    objectName: "gdtSettingsCancel"
                    text: "Abbrechen"
                    onClicked: dialog.close()
                }
                FilledButton {
                    objectName: "gdtSettingsSave"
                    enabled: !dialog.viewModel.loading
                    text: "Speichern"
                    onClicked: dialog.viewModel.save()
                }
            }
        }
    }

    component FieldLabel: Label {
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: 14
        Accessible.ignored: true
    }
    component Field: InputField {
        Layout.fillWidth: true
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    }

    onOpened: selectFolder.forceActiveFocus()
}
