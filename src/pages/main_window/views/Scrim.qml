// The Material 3 scrim behind a modal dialog, in light and dark alike.
import QtQuick

Rectangle {
    color: Qt.rgba(theme.colors.scrim.r, theme.colors.scrim.g, theme.colors.scrim.b, 0.32)
}
