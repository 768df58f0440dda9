import QtQuick
import Tessary.Ui.Editor

// The drag surface of the selected fullscreen stretch: the whole player; dragging chooses which
// part of the source fills the frame (live, then one commit).
Item {
    id: root
    objectName: "fullscreenPanOverlay"
    required property EditorPage page
    readonly property var region: page.selectedLayoutRegion
    property var startFocus: null
    readonly property string hint: region.follow === true ? "Follows your cursor · Drag to place it yourself"
                                                          : "Drag to choose what fills the phone"

    PanSurface {
        anchors.fill: parent
        following: root.region.follow === true
        hint: root.hint
        onMoved: (dx, dy) => {
            if (root.startFocus === null) {
                const f = root.page.fullscreenStartFocus()
                root.startFocus = Qt.point(f.x, f.y)
            }
            root.page.panFullscreen(root.startFocus.x, root.startFocus.y, dx, dy, root.width)
        }
        onFinished: {
            root.startFocus = null
            root.page.commitRegion("layout")
        }
    }
}
