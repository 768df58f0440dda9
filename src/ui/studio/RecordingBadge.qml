import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The top-right chip while recording: a breathing red dot (grey while paused), the elapsed
// time, and "Paused" while paused.
OverlayChip {
    id: badge
    required property StudioPage page
    readonly property bool paused: page.studio ? page.studio.paused : false
    property real elapsed: 0
    text: Chrome.clock(elapsed) + (paused ? "   Paused" : "")
    label.leftPadding: 13

    Timer {
        interval: 500; repeat: true; triggeredOnStart: true
        running: badge.page.phase === "recording"
        onTriggered: badge.elapsed = badge.page.studio ? badge.page.studio.recordingElapsed() : 0
    }
    Rectangle {
        id: dot
        x: 9; anchors.verticalCenter: parent.verticalCenter
        width: 7; height: 7; radius: 3.5
        color: badge.paused ? "grey" : Theme.record
        SequentialAnimation on opacity {
            running: !badge.paused && badge.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.35; duration: 800; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.35; to: 1; duration: 800; easing.type: Easing.InOutQuad }
        }
    }
}
