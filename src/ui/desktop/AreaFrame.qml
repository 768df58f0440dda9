import QtQuick
import Tessary.Ui.Desktop

// While an area is recorded: the rest of its screen dimmed and the area outlined just outside
// its edges. Without a compositing manager only the outline shows.
Item {
    id: frame
    objectName: "areaFrame"
    property bool masked: false
    property rect area
    readonly property var maskRects: DesktopRules.ring(area, 2, 2)

    readonly property color dim: Qt.rgba(0, 0, 0, 0.35)
    Rectangle { x: 0; y: 0; width: parent.width; height: Math.max(0, frame.area.y); color: frame.dim }
    Rectangle { x: 0; y: frame.area.y + frame.area.height; width: parent.width; height: Math.max(0, parent.height - y); color: frame.dim }
    Rectangle { x: 0; y: frame.area.y; width: Math.max(0, frame.area.x); height: frame.area.height; color: frame.dim }
    Rectangle { x: frame.area.x + frame.area.width; y: frame.area.y; width: Math.max(0, parent.width - x); height: frame.area.height; color: frame.dim }
    Rectangle {
        x: frame.area.x - 2; y: frame.area.y - 2
        width: frame.area.width + 4; height: frame.area.height + 4
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(1, 1, 1, 0.9)
    }
}
