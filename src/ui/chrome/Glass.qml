import QtQuick
import Tessary.Ui.Chrome

// The backing of floating bars, toasts, cards and round badges: a dark material with a white
// hairline and a soft shadow, in the owner's shape (a capsule by default; set `radius` for a
// rounded rectangle, or a radius of half the side for a circle). It takes the owner's size.
Item {
    id: glass
    property real radius: height / 2
    property bool interactive: false

    RoundedGlow {
        anchors.fill: fill
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        glowRadius: 16
        spread: 0
        cornerRadius: glass.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Rectangle {
        id: fill
        anchors.fill: parent
        radius: glass.radius
        color: Qt.rgba(0.17, 0.17, 0.19, 0.92)
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }
}
