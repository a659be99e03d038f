// With an advertisement: "mit Unterstützung von:" and the image at its decoded size, both at the
// left. Otherwise an empty box of zero size. Nothing here reacts to the mouse.
import QtQuick
import QtQuick.Controls
import Dormelo.Components
import Dormelo

Item {
    id: view

    property AdViewModel ad

    objectName: "advertisementView"
    visible: ad !== null && ad.kind === AdViewModel.Loaded
    implicitWidth: visible ? column.implicitWidth : 0
    implicitHeight: visible ? column.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    Column {
        id: column

        Label {
            objectName: "adLabel"
            text: "mit Unterstützung von:"
            color: Theme.colors.onSurface
            font.pixelSize: 14
        }
        AdImageItem {
            objectName: "adImage"
            Accessible.name: "Werbung"
            Accessible.role: Accessible.Graphic
            ad: view.ad
            width: implicitWidth
            height: implicitHeight
        }
    }
}
