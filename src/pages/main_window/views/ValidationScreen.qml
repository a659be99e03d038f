// The notice that the e-mail address is not yet confirmed, scrolling where the window is too small.
import QtQuick
import QtQuick.Controls
import Dormelo

ScrollView {
    id: screen

    objectName: "validationScreen"
    contentWidth: availableWidth

    WaitForValidationView {
        width: screen.availableWidth
    }
}
