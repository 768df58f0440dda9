import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The captions' handles on the player while the captions pane is open: a dashed box around the
// caption block that moves it (snapping to the middle) and four corners that size it. Steps show
// live; releasing commits the drag as one undo step. Without captions to handle the overlay draws
// nothing and takes no clicks.
Item {
    id: overlay
    objectName: "captionHandles"
    required property EditorModel editor
    readonly property bool shown: PanePreference.pane === "captions" && handles.available
    readonly property rect box: Qt.rect(handles.box.x * width, handles.box.y * height,
                                        handles.box.width * width, handles.box.height * height)

    CaptionHandleState { id: handles; editor: overlay.editor }

    Item {
        id: boxItem
        objectName: "captionBox"
        visible: overlay.shown
        x: overlay.box.x; y: overlay.box.y
        width: overlay.box.width; height: overlay.box.height

        Canvas {
            id: frame
            anchors.fill: parent
            readonly property real strength: hover.hovered || handles.dragging ? 1 : 0.7
            readonly property bool solid: handles.dragging
            onStrengthChanged: requestPaint()
            onSolidChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.globalAlpha = strength
                ctx.strokeStyle = Theme.accent
                ctx.lineWidth = 1.5
                ctx.setLineDash(solid ? [] : [5 / 1.5, 4 / 1.5])
                const r = 6, w = width - 1.5, h = height - 1.5
                ctx.beginPath()
                ctx.roundedRect(0.75, 0.75, w, h, r, r)
                ctx.stroke()
            }
        }
        HoverHandler { id: hover; cursorShape: Qt.OpenHandCursor }
        Accessible.role: Accessible.Canvas
        Accessible.name: "Caption"
        Accessible.description: "Drag to move the caption"
        DragHandler {
            id: move
            objectName: "captionMove"
            target: null
            dragThreshold: 1
            // Measured in the overlay from the scene, so the box following the drag does not
            // feed back into it.
            onCentroidChanged: {
                if (!active) return
                const from = overlay.mapFromItem(null, centroid.scenePressPosition.x, centroid.scenePressPosition.y)
                const to = overlay.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                handles.move(to.x - from.x, to.y - from.y, overlay.width, overlay.height)
            }
            onActiveChanged: if (!active) handles.finish()
        }
    }

    Repeater {
        model: 4
        delegate: Item {
            id: handle
            required property int index
            objectName: "captionCorner" + index
            visible: overlay.shown
            readonly property real cx: index % 2 === 1 ? overlay.box.x + overlay.box.width : overlay.box.x
            readonly property real cy: index > 1 ? overlay.box.y + overlay.box.height : overlay.box.y
            // The hit area is the dot grown by 6 points on every side.
            x: cx - 12; y: cy - 12
            width: 24; height: 24
            Accessible.role: Accessible.Slider
            Accessible.name: "Caption size"
            Accessible.description: "Drag to resize the caption"
            DragHandler {
                target: null
                dragThreshold: 1
                onCentroidChanged: {
                    if (!active) return
                    const from = overlay.mapFromItem(null, centroid.scenePressPosition.x, centroid.scenePressPosition.y)
                    const to = overlay.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                    handles.scale(from.x, from.y, to.x, to.y, overlay.width, overlay.height)
                }
                onActiveChanged: if (!active) handles.finish()
            }
            Rectangle {
                anchors.centerIn: parent
                width: 12; height: 12; radius: 6
                color: "white"
                border.width: 2; border.color: Theme.accent
            }
        }
    }
}
