import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The readout at the bar's right: "0:00", "Get ready", the running time (red, grey and frozen
// while paused) or "Saving" with a spinner.
Row {
    id: readout
    required property StudioPage page
    readonly property string phase: page.phase
    readonly property bool paused: page.studio ? page.studio.paused : false
    property real elapsed: 0
    spacing: 6
    rightPadding: 10
    layoutDirection: Qt.RightToLeft

    Timer {
        interval: 250; repeat: true; triggeredOnStart: true
        running: readout.phase === "recording"
        onTriggered: readout.elapsed = readout.page.studio ? readout.page.studio.recordingElapsed() : 0
    }
    Text {
        objectName: "elapsedText"
        text: readout.phase === "recording" ? Chrome.clock(readout.elapsed) : readout.page.readout
        color: readout.phase === "recording" ? (readout.paused ? Theme.secondary : Theme.record)
             : readout.phase === "idle" ? Theme.tertiary : Theme.secondary
        font.pixelSize: 17
        font.weight: Font.DemiBold
        anchors.verticalCenter: parent.verticalCenter
    }
    BusyIndicator {
        visible: readout.phase === "finishing"
        running: visible
        width: 16; height: 16
        anchors.verticalCenter: parent.verticalCenter
    }
}
