// While the tool finds out whether a sign-in is stored.
import QtQuick
import Dormelo.Components

ProgressView {
    text: "Initialisierung läuft ..."
}
