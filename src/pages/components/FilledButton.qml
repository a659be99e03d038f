import QtQuick
import Dormelo.Components

ButtonBase {
    containerColor: Theme.colors.primary
    labelColor: Theme.colors.onPrimary
}
