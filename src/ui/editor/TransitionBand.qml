import QtQuick
import Tessary.Ui.Editor

// The stretch a transition takes over the clip row: a glow that peaks at its time (solid at the
// outer edge of a start or end transition) with a thin line on top, brighter when selected.
Item {
    id: root
    required property var transition
    required property Item timeline
    readonly property EditorModel editor: timeline.page.editor
    readonly property bool selected: editor !== null && editor.selectedTransition === transition.id
    readonly property var band: timeline.page.band(transition.place, transition.duration, timeline.metrics.scale)
    readonly property real alpha: selected ? 0.75 : 0.55
    readonly property color tint: Qt.rgba(0.96, 0.36, 0.30, 1)

    visible: transition.placed
    x: timeline.xOf(transition.time) - band.left
    y: timeline.rulerHeight
    width: band.left + band.right
    height: timeline.trackHeight
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 4
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0.96, 0.36, 0.30, root.band.left === 0 ? root.alpha : 0) }
            GradientStop { position: root.band.peak; color: Qt.rgba(0.96, 0.36, 0.30, root.alpha) }
            GradientStop { position: 1; color: Qt.rgba(0.96, 0.36, 0.30, root.band.right === 0 ? root.alpha : 0) }
        }
    }
    Rectangle {
        x: 1
        width: Math.max(root.width - 2, 0)
        height: 3
        radius: 1.5
        color: root.selected ? "white" : root.tint
    }
}
