import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The timeline at the foot of the editor page: the ruler, the clip track with its transition
// bands and cut markers, the effect rows with their bars, the music lane, the hover line and
// cut indicator, and the playhead, in a strip scrolled sideways and zoomed by the slider or a
// pinch. Every lane reads its pointer locations in `content`'s coordinates (x 0 lies `inset`
// points before time 0). Folding hides the effect rows and the music lane.
Item {
    id: root
    required property EditorPage page
    required property Item view
    readonly property EditorModel editor: page.editor
    readonly property real inset: 22
    readonly property real rulerHeight: 40
    readonly property real trackHeight: 40
    readonly property var metrics: {
        // Read here so the scale follows the recording's length once its load has finished.
        void (editor ? editor.sourceDuration : 0)
        const m = page.metrics(width, editor ? editor.timelineZoom : 1)
        m.rulerHeight = rulerHeight
        m.trackHeight = trackHeight
        return m
    }
    readonly property int effectRows: Math.max(page.effectRows, 1)
    readonly property bool hasMusic: page.music.present
    readonly property int lanes: page.laneCount(view.folded, page.effectRows, hasMusic)
    readonly property real fullHeight: rulerHeight + trackHeight + 26 + 34 * lanes
    property var dropPoint: null
    // The cuts (indices) near the last pointer position over the timeline, whose markers keep
    // their pointer parts. Not cleared when the hover ends: a live grip under the pointer takes
    // the hover from the timeline, and clearing would hide it again.
    property int liveCutFirst: 0
    property int liveCutLast: -1
    property real zoomAtPinchStart: -1

    implicitHeight: fullHeight + 8
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    clip: true

    function timeAt(x) { return page.timeAt(x, metrics.scale, metrics.inset, metrics.duration) }
    function xOf(t) { return metrics.inset + t * metrics.scale }

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.22) }
    Rectangle { width: parent.width; height: 1; color: Theme.separator }

    Flickable {
        id: scroller
        objectName: "timelineScroller"
        x: 0; y: 0
        width: root.width
        height: root.fullHeight
        contentWidth: root.metrics.contentWidth
        contentHeight: height
        interactive: false
        clip: true
        ScrollBar.horizontal: ScrollBar {
            policy: root.editor && root.editor.timelineZoom > 1.01 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        WheelHandler {
            orientation: Qt.Horizontal | Qt.Vertical
            onWheel: (event) => {
                const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, scroller.contentX - delta))
            }
        }

        Item {
            id: content
            objectName: "timelineContent"
            width: root.metrics.contentWidth
            height: root.fullHeight - 14

            HoverHandler {
                id: hover
                onPointChanged: {
                    if (!hovered || !root.editor) return
                    const p = point.position
                    const live = root.page.cutsNear(root.timeAt(p.x), 14 / Math.max(root.metrics.scale, 1e-9))
                    root.liveCutFirst = live.x
                    root.liveCutLast = live.y
                    root.page.hoverAt(root.timeAt(p.x), p.y > root.rulerHeight - 28 && p.y < root.rulerHeight + root.trackHeight)
                }
                onHoveredChanged: if (!hovered) root.page.hoverEnded()
            }

            RulerItem {
                x: scroller.contentX
                width: scroller.width
                height: root.rulerHeight
                timeScale: root.metrics.scale
                inset: root.metrics.inset
                duration: root.metrics.duration
                viewX: scroller.contentX
                color: Theme.secondary
            }
            MouseArea {
                Accessible.role: Accessible.Slider
                Accessible.name: "Timeline"
                Accessible.description: "Click or drag to move the playhead"
                objectName: "ruler"
                width: content.width
                height: root.rulerHeight
                onPressed: (mouse) => root.page.scrub(root.timeAt(mouse.x))
                onPositionChanged: (mouse) => root.page.scrub(root.timeAt(mouse.x))
            }

            ClipTrack {
                objectName: "clipTrack"
                y: root.rulerHeight
                width: content.width
                height: root.trackHeight
                page: root.page
                timeline: root
                space: content
            }

            Repeater {  // transition bands
                model: root.page.transitionModel
                delegate: TransitionBand {
                    required property var entry
                    transition: entry
                    timeline: root
                }
            }

            Repeater {  // cut markers
                model: root.page.cutModel
                delegate: CutMarker {
                    required property var entry
                    required property int index
                    cut: entry
                    live: index >= root.liveCutFirst && index <= root.liveCutLast
                    page: root.page
                    timeline: root
                    space: content
                }
            }

            Repeater {  // pins of the start and end transitions
                model: root.page.transitionModel
                delegate: TransitionPin {
                    required property var entry
                    transition: entry
                    page: root.page
                    visible: entry.place !== "cut" && entry.placed
                    x: root.xOf(entry.time) - 11
                    y: root.rulerHeight - 29
                }
            }

            Rectangle {  // where a dragged transition chip would land
                readonly property var spot: root.dropPoint !== null && EffectDrag.current === "transition"
                                            ? root.page.transitionSpot(root.timeAt(root.dropPoint.x)) : ({})
                visible: spot.time !== undefined
                x: visible ? root.xOf(spot.time) - 2 : 0
                y: root.rulerHeight - 5
                width: 4
                height: root.trackHeight + 10
                radius: 2
                color: Qt.rgba(0.96, 0.36, 0.30, 1)
            }

            EffectsTrack {
                objectName: "effectsTrack"
                visible: !root.view.folded
                y: root.rulerHeight + root.trackHeight + 6
                page: root.page
                timeline: root
                space: content
                rows: root.effectRows
            }

            Repeater {
                model: root.page.effectModel
                delegate: EffectBar {
                    required property var entry
                    region: entry
                    page: root.page
                    timeline: root
                    space: content
                    visible: !root.view.folded
                    y: root.rulerHeight + root.trackHeight + 6 + 34 * entry.row
                }
            }

            Loader {
                active: root.hasMusic && !root.view.folded
                y: root.rulerHeight + root.trackHeight + 6 + 34 * root.effectRows
                sourceComponent: MusicLane { page: root.page; timeline: root; space: content }
            }

            Rectangle {  // the hover line
                readonly property var time: root.editor ? root.editor.hover.time : undefined
                visible: root.editor !== null && !root.editor.isCutting && !root.editor.isPlaying && time !== undefined
                x: visible ? root.xOf(time) - 0.5 : 0
                y: root.rulerHeight - 8
                width: 1
                height: content.height - root.rulerHeight + 8
                color: Qt.rgba(1, 1, 1, 0.45)
            }

            HoverCut { page: root.page; timeline: root }

            Playhead {
                objectName: "playhead"
                page: root.page
                timeline: root
                space: content
                lanes: root.lanes
            }

            DropArea {
                anchors.fill: parent
                keys: ["tessary.effect"]
                onEntered: (drag) => {
                    if (EffectDrag.current === "") { drag.accepted = false; return }
                    if (root.view.folded) root.view.folded = false
                    root.dropPoint = Qt.point(drag.x, drag.y)
                }
                onPositionChanged: (drag) => root.dropPoint = Qt.point(drag.x, drag.y)
                onExited: root.dropPoint = null
                onDropped: (drop) => {
                    const kind = EffectDrag.current
                    const ok = kind !== "" && root.page.dropEffect(kind, root.timeAt(drop.x))
                    root.dropPoint = null
                    EffectDrag.clear()
                    if (ok) drop.accept(Qt.CopyAction)
                }
            }
        }
    }

    PinchHandler {
        target: null
        onActiveChanged: root.zoomAtPinchStart = active && root.editor ? root.editor.timelineZoom : -1
        onActiveScaleChanged: {
            if (root.zoomAtPinchStart < 0 || !root.editor) return
            root.editor.timelineZoom = root.page.pinchedZoom(root.zoomAtPinchStart, activeScale)
        }
    }

    FoldHandle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: -6
        view: root.view
    }
}
