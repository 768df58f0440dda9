import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The live camera in a 200 × 200 rounded square, 44 inside its 288 × 288 panel (room for the
// shadow), with a "Camera preview" chip; the panel is moved by dragging it.
Item {
    id: bubble
    objectName: "cameraBubble"
    property var launcher: null
    property bool masked: false
    property var source: null
    property bool mirrored: false

    readonly property var maskRects: [Qt.rect(44, 44, 200, 200)]

    Rectangle {
        id: square
        x: 44; y: 44; width: 200; height: 200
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
