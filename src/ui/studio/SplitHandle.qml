import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The band on the seam between the panels in dual mode: drag to move the split (held at the
// middle near it), double-click for an even split; shows the proportions while dragging.
Item {
    id: handle
    required property StudioPage page
    property real canvasHeight: 1
    property bool snapped: false
    property real startSplit: -1
    readonly property real split: page.studio ? page.studio.split : 0.5
    readonly property bool active: drag.active || hover.hovered

    height: 30
    y: split * canvasHeight - 15
    Accessible.role: Accessible.Slider
    Accessible.name: "Split"
    Accessible.description: page.proportions

    HoverHandler { id: hover; cursorShape: Qt.SizeVerCursor }
    TapHandler { onDoubleTapped: handle.page.setSplit(0.5) }
    DragHandler {
        id: drag
        target: null
        dragThreshold: 0
        yAxis.enabled: true
        xAxis.enabled: false
        onTranslationChanged: {
            if (!active) return
            if (handle.startSplit < 0) handle.startSplit = handle.split
            const step = handle.page.dragSplit(handle.startSplit, translation.y, handle.canvasHeight, handle.snapped)
            handle.snapped = step.snapped
        }
        onActiveChanged: if (!active) handle.startSplit = -1
    }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width; height: 1.5
        color: Qt.rgba(1, 1, 1, drag.active ? 0.85 : 0)
    }
    Rectangle {
        objectName: "grip"
        anchors.centerIn: parent
        width: handle.active ? 64 : 46
        height: handle.active ? 7 : 5
        radius: height / 2
        color: "white"
        Behavior on width { SpringAnimation { spring: 4; damping: 0.4 } }
        Behavior on height { SpringAnimation { spring: 4; damping: 0.4 } }
    }
    OverlayChip {
        objectName: "proportions"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -26
        text: handle.page.proportions
        opacity: drag.active ? 1 : 0
        scale: drag.active ? 1 : 0.9
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on scale { NumberAnimation { duration: 150 } }
    }
}
