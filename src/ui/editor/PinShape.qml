import QtQuick

// The pin of a cut or transition: a 22-point square rounded on three corners and nearly sharp on
// the fourth, turned 45° so the sharp corner points down at its time. The symbol is not turned.
Item {
    id: root
    property color fill: "white"
    property color borderColor: "transparent"
    property real borderWidth: 0
    width: 22
    height: 22

    Canvas {
        id: canvas
        anchors.fill: parent
        rotation: 45
        antialiasing: true
        onPaint: {
            const g = getContext("2d")
            g.reset()
            const w = width, h = height, big = 11, small = 2.5
            g.beginPath()
            g.moveTo(big, 0)
            g.lineTo(w - big, 0)
            g.arcTo(w, 0, w, big, big)
            g.lineTo(w, h - small)
            g.arcTo(w, h, w - small, h, small)
            g.lineTo(big, h)
            g.arcTo(0, h, 0, h - big, big)
            g.lineTo(0, big)
            g.arcTo(0, 0, big, 0, big)
            g.closePath()
            g.fillStyle = root.fill
            g.fill()
            if (root.borderWidth > 0) {
                g.lineWidth = root.borderWidth
                g.strokeStyle = root.borderColor
                g.stroke()
            }
        }
        Connections {
            target: root
            function onFillChanged() { canvas.requestPaint() }
            function onBorderColorChanged() { canvas.requestPaint() }
            function onBorderWidthChanged() { canvas.requestPaint() }
        }
    }
}
