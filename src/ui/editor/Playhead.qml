import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The playhead: a line from the top of the ruler through every lane and a knob that scrubs.
// While playing it follows the player's live time on every display frame (only this item
// redraws then); while paused it follows the clock.
Item {
    id: root
    required property EditorPage page
    required property Item timeline
    required property Item space
    required property int lanes
    readonly property EditorModel editor: page.editor
    property real time: editor ? editor.clock.sourceTime : 0

    Connections {
        target: root.editor ? root.editor.clock : null
        function onSourceTimeChanged() { if (!root.editor.isPlaying) root.time = root.editor.clock.sourceTime }
    }
    FrameAnimation {
        running: root.editor !== null && root.editor.isPlaying
        onTriggered: root.time = root.editor.livePlayheadTime()
    }

    x: timeline.xOf(time) - 12.5
    y: -6
    width: 25
    height: timeline.rulerHeight + timeline.trackHeight - 4 + 34 * lanes + 6

    Rectangle {
        x: 11.5; y: 6
        width: 2
        height: root.timeline.rulerHeight + root.timeline.trackHeight - 4 + 34 * root.lanes
        color: Theme.accent
    }
    Rectangle {
        x: 6; y: 6
        width: 13; height: 13; radius: 6.5
        color: Theme.accent
    }
    MouseArea {
        Accessible.role: Accessible.Slider
        Accessible.name: "Playhead"
        width: 25; height: 25
        onPressed: (m) => scrubTo(m)
        onPositionChanged: (m) => scrubTo(m)
        function scrubTo(m) {
            const p = mapToItem(root.space, m.x, m.y)
            root.page.scrub(root.timeline.timeAt(p.x))
        }
    }
}
