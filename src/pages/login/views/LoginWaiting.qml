// While a stored sign-in is resumed.
import QtQuick
import Dormelo.Components

ProgressView {
    text: "Verifizierung läuft..."
}
