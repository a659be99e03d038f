// The product title over a line of text.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components

ColumnLayout {
    id: headline

    property string text: ""

    spacing: 0

    Item { Layout.preferredHeight: 20 }
    Label {
        objectName: "productTitle"
        Layout.fillWidth: true
        text: "Dormelo Decoder Tool"
        color: Theme.colors.primary
        font.pixelSize: 32
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "headlineText"
        Layout.fillWidth: true
        text: headline.text
        color: Theme.colors.onSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
