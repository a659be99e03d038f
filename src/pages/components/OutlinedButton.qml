import QtQuick
import Dormelo.Components

ButtonBase {
    borderColor: Theme.colors.outline
}
