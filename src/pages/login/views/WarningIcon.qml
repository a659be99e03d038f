// A warning sign: an exclamation mark in a triangle.
import QtQuick
import Dormelo.Components

Canvas {
    id: icon

    property real size: 24
    property color color: Theme.colors.error

    implicitWidth: size
    implicitHeight: size
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        const s = Math.min(width, height);
        ctx.reset();
        ctx.fillStyle = icon.color;
        ctx.beginPath();
        ctx.moveTo(s * 0.5, s * 0.08);
        ctx.lineTo(s * 0.96, s * 0.88);
        ctx.lineTo(s * 0.04, s * 0.88);
        ctx.closePath();
        ctx.fill();
        ctx.fillStyle = Theme.colors.surface;
        ctx.fillRect(s * 0.455, s * 0.36, s * 0.09, s * 0.28);
        ctx.fillRect(s * 0.455, s * 0.70, s * 0.09, s * 0.09);
    }
}
