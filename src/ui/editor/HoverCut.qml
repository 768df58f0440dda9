import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// Where a click of the cut tool would cut: a line and a scissors badge at the snapped time under
// the pointer, only over a clip that can be split there. Takes no clicks.
Item {
    id: root
    required property EditorPage page
    required property Item timeline
    readonly property EditorModel editor: page.editor
    readonly property var hoverTime: editor ? editor.hover.time : undefined
    readonly property real cutTime: hoverTime !== undefined
                                    ? page.snappedCutTime(hoverTime, timeline.metrics.snapTolerance) : 0
    visible: editor !== null && editor.isCutting && hoverTime !== undefined && editor.hover.overClips
             && page.canSplit(cutTime)
    x: timeline.xOf(cutTime) - 11
    y: timeline.rulerHeight - 22
    width: 22

    Rectangle {
        x: 10; y: 14
        width: 2
        height: root.timeline.trackHeight + 14
        color: Qt.rgba(1, 1, 1, 0.55)
    }
    Rectangle {
        width: 22; height: 22; radius: 11
        color: Qt.rgba(0.93, 0.62, 0.22, 1)
        SymbolIcon { anchors.centerIn: parent; width: 11; height: 11; symbol: "scissors"; color: Qt.rgba(0, 0, 0, 0.75) }
    }
}
