// The themed application frame: Material style coloured from the tool's own scheme. Pages are put
// into it with contentLoader (the main window, and the tests that show one page).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dormelo.Components

ApplicationWindow {
    id: window

    property alias contentLoader: loader

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.colors.primary
    Material.primary: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface
    color: Theme.colors.surface
    font.capitalization: Font.MixedCase

    // Puts a page with its initial properties into the window.
    function showPage(url, properties) {
        loader.setSource(url, properties)
    }

    Loader {
        id: loader
        objectName: "contentLoader"
        anchors.fill: parent
        focus: true
    }
}
