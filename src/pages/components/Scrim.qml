// The Material 3 scrim behind a modal dialog, in light and dark alike.
import QtQuick
import Dormelo.Components

Rectangle {
    color: Qt.rgba(Theme.colors.scrim.r, Theme.colors.scrim.g, Theme.colors.scrim.b, 0.32)
}
