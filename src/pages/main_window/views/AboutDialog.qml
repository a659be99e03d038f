// The about box: product, version, publisher and the licences of the components shipped with it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components

Dialog {
    id: dialog

    property string version

    readonly property var components: [
        { name: "Qt 6", licence: "GNU Lesser General Public License v3.0", holder: "© The Qt Company Ltd." },
        { name: "OpenSSL 3", licence: "Apache License 2.0", holder: "© The OpenSSL Project Authors" },
        { name: "QtKeychain", licence: "BSD 2-Clause License", holder: "© Frank Osterfeld, François Revol" },
        { name: "QCoro", licence: "MIT License", holder: "© Daniel Vrátil" },
        { name: "nlohmann-json", licence: "MIT License", holder: "© Niels Lohmann" },
        { name: "libqrencode", licence: "GNU Lesser General Public License v2.1 oder neuer", holder: "© Kentaro Fukuchi" },
        { name: "Libre Baskerville", licence: "SIL Open Font License 1.1", holder: "© The Libre Baskerville Project Authors" }
    ]

    objectName: "aboutDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.min(560, parent ? parent.width - 48 : 560)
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
            spacing: 8

            Label {
                objectName: "aboutProduct"
                text: "Dormelo Decoder Tool"
                color: Theme.colors.onSurface
                font.pixelSize: 28
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "aboutVersion"
                text: "Version " + dialog.version
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 14
                Accessible.name: text
            }
            Label {
                text: "© Halvren GmbH"
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 14
            }
            Label {
                Layout.topMargin: 12
                text: "Verwendete Komponenten und ihre Lizenzen"
                color: Theme.colors.onSurface
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            Repeater {
                model: dialog.components
                delegate: Label {
                    required property var modelData
                    required property int index
                    objectName: "aboutComponent" + index
                    Layout.fillWidth: true
                    text: modelData.name + " – " + modelData.licence + "\n" + modelData.holder
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Accessible.name: text
                }
            }
            TextButton {
                id: closeButton
                objectName: "aboutClose"
                Layout.alignment: Qt.AlignRight
                text: "Schließen"
                onClicked: dialog.close()
            }
        }
    }

    onOpened: closeButton.forceActiveFocus()
}
