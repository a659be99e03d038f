// The login page, scrolling where the window is too small for it.
import QtQuick
import QtQuick.Controls
import Dormelo

ScrollView {
    id: screen

    objectName: "loginScreen"
    contentWidth: availableWidth

    LoginPage {
        width: screen.availableWidth
    }
}
