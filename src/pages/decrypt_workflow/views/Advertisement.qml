// The sponsor banner: builds its own state holder, which asks for the advertisement once.
import QtQuick
import Dormelo

Item {
    id: banner

    objectName: "advertisement"
    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight

    AdViewModel {
        id: adViewModel
        objectName: "adViewModel"
    }

    AdvertisementView {
        id: view
        ad: adViewModel
    }
}
