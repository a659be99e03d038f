// The Material 3 focus ring: a 3 px outline in the secondary colour, 2 px outside its parent,
// following the parent's shape. Put it into the control (or the part of it that carries the shape)
// and say when it shows: on keyboard focus only, so a click leaves no ring behind.
import QtQuick
import Dormelo.Components

Rectangle {
    // The corner radius of what the ring surrounds; 0 for square corners.
    property real targetRadius: 0
    property bool shown: false
    readonly property real gap: 2

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: targetRadius > 0 ? targetRadius + gap + border.width : 0
    color: "transparent"
    border.width: 3
    border.color: Theme.colors.secondary
    visible: shown
    z: 1
}
