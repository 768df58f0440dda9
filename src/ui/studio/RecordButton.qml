import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// Starts and stops a recording, cancels a countdown: a ring around a red disc that turns into
// a stop square while recording.
Item {
    id: button
    required property StudioPage page
    readonly property string phase: page.phase
    readonly property bool stopping: phase === "recording" || phase === "finishing"
    width: 50; height: 50
    enabled: page.enabled.record
    Accessible.role: Accessible.Button
    Accessible.name: page.recordLabel
    activeFocusOnTab: true
    Keys.onSpacePressed: button.page.studio.toggleRecording()
    Keys.onReturnPressed: button.page.studio.toggleRecording()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(0.95, 0.95, 0.97, 0.85)
    }
    Rectangle {
        objectName: "recordMark"
        anchors.centerIn: parent
        width: button.stopping ? 20 : 38
        height: width
        radius: button.stopping ? 5 : 19
        gradient: Gradient {
            GradientStop { position: 0; color: "#FF5147" }
            GradientStop { position: 1; color: "#E0241A" }
        }
        Behavior on width { SpringAnimation { spring: 5; damping: 0.35 } }
        Behavior on radius { SpringAnimation { spring: 5; damping: 0.35 } }
    }
    SymbolIcon {
        visible: button.phase === "countdown"
        anchors.centerIn: parent
        width: 14; height: 14
        symbol: "xmark"
        color: "white"
    }
    TapHandler { onTapped: button.page.studio.toggleRecording() }
    FocusRing { corner: 25 }
    HoverTip { text: button.page.recordTip }
}
