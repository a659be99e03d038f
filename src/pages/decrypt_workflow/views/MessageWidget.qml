// The status line: the message in large bold body text, red when it reports an error.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components

ListEntry {
    id: widget

    property bool error: false
    property string message: ""

    objectName: "messageWidget"
    title: message
    titleLabel.objectName: "messageLabel"
    titleLabel.PatientData.shown: true
    titleLabel.font.pixelSize: 16
    titleLabel.font.weight: 700
    // Material's accent red for errors, the normal text colour otherwise.
    titleLabel.color: error ? "#FF5252" : Theme.colors.onSurface
    titleLabel.Accessible.name: message
}
