// The status line: the message in large bold body text, red when it reports an error.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ListEntry {
    id: widget

    property bool error: false
    property string message: ""

    objectName: "messageWidget"
    title: message
    titleLabel.objectName: "messageLabel"
    titleLabel.font.pixelSize: 16
    titleLabel.font.weight: 700
    // Material's accent red for errors, the normal text colour otherwise.
    titleLabel.color: error ? "#FF5252" : theme.colors.onSurface
    titleLabel.Accessible.name: message
}
