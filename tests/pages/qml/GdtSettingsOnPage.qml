// The practice-software dialog opened over an empty page, as the menu opens it.
import QtQuick
import Dormelo

Item {
    GdtSettingsDialog {
        id: settings
    }
    Component.onCompleted: settings.open()
}
