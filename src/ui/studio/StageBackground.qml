import QtQuick

// The dark backdrop of the studio page with its two coloured glows.
Rectangle {
    color: Qt.rgba(0.07, 0.07, 0.10, 1)
    clip: true
    Rectangle {
        width: 1400; height: 1400; radius: 700
        x: parent.width * 0.30 - 700; y: parent.height * 0.15 - 700
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: "transparent" }
        }
        color: "transparent"
        Canvas {
            anchors.fill: parent
            onPaint: {
                const g = getContext("2d")
                const r = g.createRadialGradient(700, 700, 20, 700, 700, 700)
                r.addColorStop(0, Qt.rgba(0.32, 0.26, 0.62, 0.45))
                r.addColorStop(1, Qt.rgba(0.32, 0.26, 0.62, 0))
                g.fillStyle = r
                g.fillRect(0, 0, width, height)
            }
        }
    }
    Item {
        width: 1300; height: 1300
        x: parent.width * 0.85 - 650; y: parent.height * 0.90 - 650
        Canvas {
            anchors.fill: parent
            onPaint: {
                const g = getContext("2d")
                const r = g.createRadialGradient(650, 650, 20, 650, 650, 650)
                r.addColorStop(0, Qt.rgba(0.18, 0.30, 0.62, 0.35))
                r.addColorStop(1, Qt.rgba(0.18, 0.30, 0.62, 0))
                g.fillStyle = r
                g.fillRect(0, 0, width, height)
            }
        }
    }
}
