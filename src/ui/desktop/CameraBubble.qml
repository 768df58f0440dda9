import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The live camera in a 200 × 200 rounded square, 44 inside its 288 × 288 panel (room for the
// shadow), with a "Camera preview" chip; the panel is moved by dragging it. Natively on Wayland
// the compositor gives a window every click within its bounds, whatever its input region, so
// there the panel is the square alone.
Item {
    id: bubble
    objectName: "cameraBubble"
    property var launcher: null
    property bool masked: false
    property var source: null
    property bool mirrored: false

    readonly property int inset: Qt.platform.pluginName.startsWith("wayland") ? 0 : 44
    readonly property size panelSize: inset === 0 ? Qt.size(200, 200) : Qt.size(0, 0)
    readonly property var maskRects: [Qt.rect(inset, inset, 200, 200)]

    Rectangle {
        id: square
        x: bubble.inset; y: bubble.inset; width: 200; height: 200
        radius: 34
        color: "#111113"
        clip: true
        CameraBubbleView {
            objectName: "bubbleView"
            anchors.fill: parent
            source: bubble.source
            mirrored: bubble.mirrored
            layer.enabled: true
        }
        Rectangle {
            anchors.fill: parent
            radius: 34
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.22)
        }
        OverlayChip {
            anchors.left: parent.left; anchors.bottom: parent.bottom
            anchors.leftMargin: 12; anchors.bottomMargin: 12
            text: "Camera preview"
            symbol: "eye"
        }
        MouseArea {
            Accessible.role: Accessible.Graphic
            Accessible.name: "Camera preview"
            Accessible.description: "Drag to move"
            anchors.fill: parent
            property point pressed
            onPressed: (mouse) => pressed = Qt.point(mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                const w = bubble.Window.window
                w.x += mouse.x - pressed.x
                w.y += mouse.y - pressed.y
            }
        }
        HoverTip { text: "Drag to move" }
    }
}
