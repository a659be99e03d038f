// The bar's three icons, drawn as shapes so that no icon font is needed: "menu", "warning", "back".
import QtQuick
import QtQuick.Shapes
import Dormelo.Components

Item {
    id: icon

    property string kind: "menu"
    property color color: Theme.colors.onSurface

    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillColor: icon.color
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                path: {
                    switch (icon.kind) {
                    case "warning":
                        // A triangle with an exclamation mark cut out of it.
                        return "M12 2 L23 21 L1 21 Z M11 9 L13 9 L13 15 L11 15 Z M11 17 L13 17 L13 19 L11 19 Z"
                    case "back":
                        return "M20 11 L7.8 11 L13.4 5.4 L12 4 L4 12 L12 20 L13.4 18.6 L7.8 13 L20 13 Z"
                    default:
                        return "M3 6 L21 6 L21 8 L3 8 Z M3 11 L21 11 L21 13 L3 13 Z M3 16 L21 16 L21 18 L3 18 Z"
                    }
                }
            }
        }
    }
}
