import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The glass capsule under the stage: microphone, system audio, mirror, swap, screen framing
// and camera preview on the left, the record button in the middle, the time on the right.
// Where the stage is narrower than the bar's 654, the side sections give up their empty room,
// evenly while they can (the record button stays in the middle), but never their controls or
// the time.
Item {
    id: bar
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property var on: page.enabled
    // The room the stage leaves the bar.
    property real availableWidth: 654
    readonly property real middleWidth: 12 + 18 + 50 + 18 + 12
    readonly property real sideRoom: Math.min(272, Math.max(0, (availableWidth - middleWidth) / 2))
    readonly property real leftWidth: Math.max(controls.implicitWidth, sideRoom)
    readonly property real rightWidth: Math.max(time.implicitWidth,
                                                Math.min(sideRoom, availableWidth - middleWidth - leftWidth))
    width: middleWidth + leftWidth + rightWidth
    height: 64

    Glass { anchors.fill: parent }
    Row {
        id: controls
        x: 12
        width: bar.leftWidth
        spacing: 4
        anchors.verticalCenter: parent.verticalCenter
        MicrophoneMenu { objectName: "microphoneButton"; page: bar.page; enabled: bar.on.microphone }
        BarButton {
            objectName: "systemAudioButton"
            readonly property bool value: bar.studio ? bar.studio.recordsSystemAudio : false
            enabled: bar.on.systemAudio
            symbol: value ? "speaker.wave.2.fill" : "speaker.slash"
            on: value
            tip: value ? "System audio: On" : "System audio: Off"
            onClicked: bar.page.toggleSystemAudio()
        }
        BarButton {
            objectName: "mirrorButton"
            enabled: bar.on.mirror
            symbol: "arrow.left.and.right.righttriangle.left.righttriangle.right"
            on: bar.page.mirrorCamera
            tip: bar.page.mirrorCamera ? "Mirror camera: On" : "Mirror camera: Off"
            onClicked: bar.page.toggleMirror()
        }
        BarButton {
            objectName: "swapButton"
            enabled: bar.on.swap
            symbol: "arrow.up.arrow.down"
            tip: "Swap screen and camera"
            onClicked: bar.page.swapPanels()
        }
        BarButton {
            id: framing
            objectName: "framingButton"
            enabled: bar.on.framing
            symbol: bar.page.framingSymbol
            on: bar.page.followPointer
            tip: "Screen framing: " + bar.page.framingTitle
            onClicked: { Chrome.menuWillOpen(); framingMenu.popup(framing, 0, framing.height + 4) }
            Menu {
                id: framingMenu
                objectName: "framingMenu"
                title: "Screen Framing"
                Repeater {
                    model: [["fit", "Entire Screen", "arrow.down.right.and.arrow.up.left"],
                            ["fill", "Zoomed", "plus.magnifyingglass"],
                            ["follow", "Follow Pointer", "cursorarrow.motionlines"]]
                    MenuItem {
                        required property var modelData
                        text: modelData[1]
                        checkable: true
                        checked: bar.page.framingTitle === modelData[1]
                        onTriggered: bar.page.setScreenFraming(modelData[0])
                    }
                }
            }
        }
        BarButton {
            objectName: "cameraPreviewButton"
            readonly property bool value: bar.studio ? bar.studio.showsCameraBubble : false
            enabled: bar.on.cameraPreview
            symbol: value ? "person.crop.square.fill" : "person.crop.square"
            on: value
            tip: value ? "Camera preview: On" : "Camera preview: Off"
            onClicked: bar.page.toggleCameraPreview()
        }
    }
    RecordButton {
        objectName: "recordButton"
        page: bar.page
        x: 12 + bar.leftWidth + 18
        anchors.verticalCenter: parent.verticalCenter
    }
    ElapsedTime {
        id: time
        objectName: "elapsedTime"
        page: bar.page
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }
}
