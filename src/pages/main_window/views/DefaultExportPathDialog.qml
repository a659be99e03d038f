// The default export folder: shows it and picks a new one, which is stored at once. Every opening
// gets a fresh state holder.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Dialog {
    id: dialog

    readonly property DefaultExportPathViewModel viewModel: DefaultExportPathViewModel {
        objectName: "defaultExportPathViewModel"
    }

    objectName: "defaultExportPathDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    padding: 10

    background: Rectangle {
        radius: 28
        color: Theme.colors.surfaceContainerHigh
    }

    // _DefaultExportPathDialogView
    // The one child fills the content area; the dialog takes its implicit size.
    ScrollView {
        anchors.fill: parent
        // Room for the focus ring of a control at the edge, which the clip would cut.
        padding: 5
        implicitWidth: column.implicitWidth + leftPadding + rightPadding
        implicitHeight: column.implicitHeight + topPadding + bottomPadding
        clip: true

        ColumnLayout {
            id: column
            spacing: 0

            Label {
                objectName: "defaultExportPathTitle"
                Layout.alignment: Qt.AlignHCenter
                text: "Standardspeicherort"
                color: Theme.colors.onSurface
                font.pixelSize: 28
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.preferredHeight: 10 }
            BusyIndicator {
                objectName: "defaultExportPathSpinner"
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.viewModel.loading
                running: visible
                Accessible.name: "Einstellungen werden geladen"
            }
            Label {
                objectName: "defaultExportPathText"
                PatientData.shown: true
                Layout.alignment: Qt.AlignHCenter
                visible: !dialog.viewModel.loading
                text: dialog.viewModel.path !== "" ? dialog.viewModel.path : "Kein Standardspeicherort festgelegt"
                textFormat: Text.PlainText
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 14
                Accessible.name: text
            }
            Item { Layout.preferredHeight: 10 }
            FilledButton {
                id: select
                objectName: "defaultExportPathSelect"
                Layout.alignment: Qt.AlignHCenter
                text: "Speicherort festlegen"
                onClicked: dialog.viewModel.selectDefaultPath()
            }
        }
    }

    onOpened: select.forceActiveFocus()
}
