import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The recording's handle while the windows are away: stop (or cancel the countdown), the
// status and clock, pause, start over, delete, and the camera preview switch.
Item {
    id: strip
    objectName: "recordingControls"
    required property var studio
    property bool masked: false
    readonly property var maskRects: [Qt.rect(0, 0, width, height)]
    readonly property string phase: studio ? studio.recordingPhase : "idle"
    readonly property bool paused: studio ? studio.paused : false
    property real elapsed: 0

    Timer {
        interval: 250
        repeat: true
        triggeredOnStart: true
        running: strip.phase === "recording"
        onTriggered: strip.elapsed = strip.studio.recordingElapsed()
    }

    Glass { anchors.fill: parent; radius: height / 2 }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 13
        anchors.rightMargin: 14
        spacing: 12

        Item {
            objectName: "stopButton"
            width: 38; height: 38
            anchors.verticalCenter: parent.verticalCenter
            enabled: strip.phase !== "finishing"
            opacity: enabled ? 1 : 0.4
            Rectangle {
                anchors.fill: parent; radius: 19
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(Theme.record, 1.15) }
                    GradientStop { position: 1; color: Theme.record }
                }
            }
            SymbolIcon { visible: strip.phase === "countdown"; anchors.centerIn: parent; width: 13; height: 13; symbol: "xmark"; color: "white" }
            Rectangle { visible: strip.phase !== "countdown"; anchors.centerIn: parent; width: 13; height: 13; radius: 3.5; color: "white" }
            Accessible.role: Accessible.Button
            Accessible.name: strip.phase === "recording" ? "Stop and edit (Ctrl+R)" : "Cancel"
            Accessible.onPressAction: strip.studio.toggleRecording()
            MouseArea { anchors.fill: parent; onClicked: strip.studio.toggleRecording() }
            // A tip that never takes the press: a popup tip in this low strip covered the button.
            HoverTip { text: strip.phase === "recording" ? "Stop and edit (Ctrl+R)" : "Cancel" }
        }

        Item {
            objectName: "status"
            width: parent.width - 38 - 34 - 36 - (takeGroup.visible ? takeGroup.width + 12 : 0)
            height: parent.height
            Text {
                visible: strip.phase === "countdown"
                anchors.verticalCenter: parent.verticalCenter
                text: "Starting in " + (strip.studio ? strip.studio.countdownValue : 0) + "…"
                color: Theme.secondary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Row {
                visible: strip.phase === "recording"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: strip.paused ? "gray" : Theme.record }
                Text {
                    objectName: "clock"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Chrome.clock(strip.elapsed)
                    color: Theme.primary
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "recordingWord"
                    anchors.verticalCenter: parent.verticalCenter
                    text: strip.paused ? "Paused" : "Recording"
                    color: Theme.secondary
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
            Row {
                visible: strip.phase === "finishing"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                BusyIndicator { width: 18; height: 18; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "Saving…"; color: Theme.secondary; font.pixelSize: 14; font.weight: Font.DemiBold }
            }
        }

        Row {
            id: takeGroup
            objectName: "takeGroup"
            visible: strip.phase === "recording"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Item {
                objectName: "pauseButton"
                width: 34; height: 34
                SymbolIcon {
                    anchors.centerIn: parent; width: 15; height: 15
                    symbol: strip.paused ? "play.fill" : "pause.fill"
                    color: strip.paused ? Theme.accent : Theme.primary
                }
                Accessible.role: Accessible.Button
                Accessible.name: strip.paused ? "Carry on recording" : "Pause"
                Accessible.onPressAction: strip.studio.togglePause()
                MouseArea { anchors.fill: parent; onClicked: strip.studio.togglePause() }
                HoverTip { text: strip.paused ? "Carry on recording" : "Pause" }
            }
            ConfirmButton {
                objectName: "startOverButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.counterclockwise"
                tip: "Start over: throw this take away and record again"
                onConfirmed: strip.studio.discardRecording(true)
            }
            ConfirmButton {
                objectName: "deleteButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "trash"
                tip: "Delete this recording"
                onConfirmed: strip.studio.discardRecording(false)
            }
            Rectangle { width: 1; height: 26; anchors.verticalCenter: parent.verticalCenter; color: Qt.rgba(1, 1, 1, 0.12) }
        }

        Item {
            objectName: "previewButton"
            width: 34; height: 34
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool on: strip.studio ? strip.studio.showsCameraBubble : false
            SymbolIcon {
                anchors.centerIn: parent; width: 18; height: 18
                symbol: parent.on ? "person.crop.square.fill" : "person.crop.square"
                color: parent.on ? Theme.accent : Theme.secondary
            }
            Accessible.role: Accessible.CheckBox
            Accessible.name: on ? "Hide camera preview" : "Show camera preview"
            Accessible.checked: on
            Accessible.onPressAction: strip.studio.showsCameraBubble = !strip.studio.showsCameraBubble
            MouseArea { anchors.fill: parent; onClicked: strip.studio.showsCameraBubble = !strip.studio.showsCameraBubble }
            HoverTip { text: parent.on ? "Hide camera preview" : "Show camera preview" }
        }
    }
}
