import QtQuick
import Tessary.Ui.Editor

// The drag surface of the selected zoom: it covers the screen part of the picture at the zoom's
// start, and dragging moves the point the zoom centres on (live, then one commit).
Item {
    id: root
    objectName: "zoomPanOverlay"
    required property EditorPage page
    readonly property var zoom: page.selectedZoomRegion
    readonly property var panel: page.screenPanel(zoom.start)
    property var startFocus: null

    PanSurface {
        x: root.width * root.panel.x
        y: root.height * root.panel.y
        width: root.width * root.panel.width
        height: root.height * root.panel.height
        following: root.zoom.follow === true
        hint: following ? "Follows your cursor · Drag to pin it to one spot" : "Drag to move the zoom"
        onMoved: (dx, dy) => {
            if (root.startFocus === null) root.startFocus = Qt.point(root.zoom.focusX, root.zoom.focusY)
            root.page.panZoom(root.startFocus.x, root.startFocus.y, dx, dy, width, height)
        }
        onFinished: {
            root.startFocus = null
            root.page.commitRegion("zoom")
        }
    }
}
