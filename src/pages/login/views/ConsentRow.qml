// A checkbox (one share of ten) with a sentence that holds a link (nine shares). The link opens its
// page on a click or, once the sentence has the focus (Tab), on Enter or Space.
import QtQuick
import QtQuick.Controls
import Dormelo.Components

Item {
    id: row

    property alias checked: box.checked
    property string before: ""
    property string linkText: ""
    property string after: ""
    property string boxName: ""
    property string linkName: ""
    signal toggled(bool checked)
    signal linkActivated()

    implicitHeight: Math.max(box.implicitHeight, sentence.implicitHeight)

    TickBox {
        id: box
        objectName: row.boxName
        x: (row.width / 10 - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: row.before + row.linkText + row.after
        onToggled: row.toggled(checked)
    }

    Label {
        id: sentence
        objectName: row.linkName
        x: row.width / 10
        width: row.width * 9 / 10
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.StyledText
        text: row.before.replace(/&/g, "&amp;").replace(/</g, "&lt;")
              + "<a href=\"page\">" + row.linkText.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</a>"
              + row.after.replace(/&/g, "&amp;").replace(/</g, "&lt;")
        color: Theme.colors.onSurface
        linkColor: Theme.dark ? "#8ab4f8" : "#1a56db"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.Link
        Accessible.name: row.linkText
        Accessible.onPressAction: row.linkActivated()
        Keys.onReturnPressed: row.linkActivated()
        Keys.onEnterPressed: row.linkActivated()
        Keys.onSpacePressed: row.linkActivated()
        onLinkActivated: row.linkActivated()

        HoverHandler {
            cursorShape: sentence.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
        // Only Tab gives the sentence the focus; a click follows the link without it.
        FocusRing {
            targetRadius: 2
            shown: sentence.activeFocus
        }
    }
}
