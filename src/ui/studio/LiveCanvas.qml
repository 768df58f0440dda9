import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The engine's composed preview with the interactive layer over it: a hit area per panel
// (pan, pinch, reset, hints, the access card), the seam handle in dual mode, the recording
// badge and the countdown.
Item {
    id: canvas
    required property StudioPage page
    property PreviewSource preview: null
    clip: true

    LivePreview {
        objectName: "livePreview"
        anchors.fill: parent
        source: canvas.preview
    }
    Repeater {
        model: canvas.page.panels
        PanelArea {
            required property var modelData
            objectName: "panel_" + modelData.panel
            page: canvas.page
            panel: modelData.panel
            x: canvas.width * modelData.x
            y: canvas.height * modelData.y
            width: canvas.width * modelData.width
            height: canvas.height * modelData.height
            canvasWidth: canvas.width
        }
    }
    SplitHandle {
        objectName: "splitHandle"
        visible: canvas.page.mode === "dual"
        page: canvas.page
        width: canvas.width
        canvasHeight: canvas.height
    }
    RecordingBadge {
        objectName: "recordingBadge"
        page: canvas.page
        anchors.top: parent.top; anchors.right: parent.right
        anchors.margins: 12
        opacity: canvas.page.phase === "recording" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    CountdownView {
        objectName: "countdown"
        anchors.fill: parent
        number: canvas.page.studio ? canvas.page.studio.countdownValue : 0
        opacity: canvas.page.phase === "countdown" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
}
