import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The hit area over one source panel: drag pans the source, pinch (or Ctrl+wheel) zooms it,
// double-click resets its framing, hovering shows its name and a hint, and a card takes its
// place when the source is missing or not permitted. Gestures start from the framing at their
// first change and hand the model absolute values, which it clamps.
Item {
    id: area
    required property StudioPage page
    property string panel: "camera"
    property real canvasWidth: 1
    property var dragStart: null
    property var zoomStart: null
    clip: true

    readonly property var card: { page.phase; page.studio ? page.studio.cameraAccess + page.studio.screenAccess + page.studio.screenError + page.studio.cameras.length : 0; return page.permission(panel) }
    readonly property string title: panel === "camera" ? "Camera" : "Screen"
    readonly property string hint: panel === "screen" && page.followPointer
                                   ? "Following your pointer \u00B7 Pinch to zoom"
                                   : "Drag to reposition \u00B7 Pinch to zoom \u00B7 Double-click to reset"

    Accessible.role: Accessible.Graphic
    Accessible.name: title + " panel"
    Accessible.description: "Drag to reposition the " + title.toLowerCase() + ". Pinch to zoom."

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: area.page.resetFraming(area.panel)
    }
    DragHandler {
        id: drag
        target: null
        dragThreshold: 2
        onTranslationChanged: {
            if (!active) return
            if (area.dragStart === null) area.dragStart = area.page.framing(area.panel)
            area.page.pan(area.panel, area.dragStart.x, area.dragStart.y, translation.x, translation.y, area.canvasWidth)
        }
        onActiveChanged: if (!active) area.dragStart = null
    }
    PinchHandler {
        target: null
        onActiveScaleChanged: {
            if (!active) return
            if (area.zoomStart === null) area.zoomStart = area.page.framing(area.panel).zoom
            area.page.setZoom(area.panel, area.zoomStart * activeScale)
        }
        onActiveChanged: if (!active) area.zoomStart = null
    }
    WheelHandler {  // pinch stands-in on a mouse: Ctrl + wheel zooms by 10 % a notch
        acceptedModifiers: Qt.ControlModifier
        target: null
        onWheel: (event) => {
            const z = area.page.framing(area.panel).zoom
            area.page.setZoom(area.panel, z * Math.pow(1.1, event.angleDelta.y / 120))
        }
    }

    PermissionCard {
        objectName: "permissionCard"
        anchors.centerIn: parent
        visible: area.card.needed === true
        card: area.card
        onOpen: area.page.openSettings(area.panel)
    }
    Column {
        objectName: "hints"
        anchors.fill: parent
        anchors.margins: 10
        enabled: false
        opacity: area.card.needed !== true && hover.hovered && area.page.phase !== "recording" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        OverlayChip { text: area.title; symbol: area.panel === "camera" ? "video" : "display" }
        Item { width: 1; height: parent.height - 2 * 24 }
        OverlayChip { objectName: "hint"; anchors.horizontalCenter: parent.horizontalCenter; text: area.hint }
    }
}
