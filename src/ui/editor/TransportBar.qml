import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The bar between the player and the timeline: the cut tool, the add controls and chips and the
// device-frame toggles on the left; the playhead time, previous cut, play, next cut and the
// length in the middle; the timeline zoom and the fold button on the right.
Item {
    id: root
    required property EditorPage page
    required property Item view   // the editor page: fold state, pane, typing
    readonly property var editor: page.editor
    readonly property bool cutting: editor !== null && editor.isCutting
    readonly property color amber: Qt.rgba(0.93, 0.62, 0.22, 1)

    implicitHeight: 48

    Shortcut {
        sequence: "C"
        enabled: !root.view.typing && root.editor !== null
        onActivated: root.editor.isCutting = !root.editor.isCutting
    }
    Shortcut {
        sequence: "Esc"
        enabled: root.cutting && !root.view.typing
        onActivated: root.editor.isCutting = false
    }
    Shortcut {
        sequence: "Alt+T"
        onActivated: root.view.folded = !root.view.folded
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 0

        RowLayout {  // left
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 8
            ToolButton {
                objectName: "cutTool"
                symbol: "scissors"
                symbolColor: root.cutting ? Qt.rgba(0, 0, 0, 0.8) : Theme.primary
                fill: root.cutting ? root.amber : "transparent"
                tip: root.cutting ? "Cut tool on: click a clip to cut it there (C or Esc to stop)" : "Cut tool (C)"
                onClicked: root.editor.isCutting = !root.editor.isCutting
            }
            AspectMenu { page: root.page; visible: root.page.isDesktop }
            AddMenu { page: root.page; view: root.view }
            EffectChip { kind: "zoom" }
            EffectChip { kind: "fullscreen"; visible: root.page.canFullscreen }
            EffectChip { kind: "layout"; visible: root.page.canAddScenes }
            EffectChip { kind: "transition"; objectName: "transitionChip" }
            PreviewToggles { page: root.page; stagePage: root.view.stagePage }
            Text {
                objectName: "cutHint"
                visible: root.cutting
                leftPadding: 6
                text: "Click a clip to cut"
                color: Theme.secondary
                font.pixelSize: 12
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
        }

        RowLayout {  // middle
            spacing: 18
            Text {
                objectName: "timeReadout"
                Layout.preferredWidth: 70
                horizontalAlignment: Text.AlignRight
                text: root.editor ? root.page.readout(root.editor.clock.sourceTime) : "0:00.00"
                color: Theme.primary
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            ToolButton {
                symbol: "backward.end.fill"; symbolSize: 14; implicitWidth: 28
                tip: "Previous Cut"
                onClicked: root.page.jumpToPreviousCut()
            }
            ToolButton {
                objectName: "playButton"
                symbol: root.editor && root.editor.isPlaying ? "pause.circle" : "play.circle"
                symbolSize: 26; implicitWidth: 36; implicitHeight: 36
                tip: root.editor && root.editor.isPlaying ? "Pause (Space)" : "Play (Space)"
                onClicked: root.page.togglePlay()
            }
            ToolButton {
                symbol: "forward.end.fill"; symbolSize: 14; implicitWidth: 28
                tip: "Next Cut"
                onClicked: root.page.jumpToNextCut()
            }
            Text {
                objectName: "lengthText"
                Layout.preferredWidth: 70
                text: root.page.lengthText
                color: Theme.secondary
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }

        RowLayout {  // right
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 8
            Item { Layout.fillWidth: true }
            SymbolIcon { width: 13; height: 13; symbol: "minus.magnifyingglass"; color: Theme.secondary }
            Slider {
                objectName: "zoomSlider"
                Layout.preferredWidth: 120
                from: 1; to: 20
                value: root.editor ? root.editor.timelineZoom : 1
                onMoved: root.editor.timelineZoom = value
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Zoom the timeline, or pinch on it"
            }
            SymbolIcon { width: 13; height: 13; symbol: "plus.magnifyingglass"; color: Theme.secondary }
            ToolButton {
                objectName: "foldButton"
                Layout.leftMargin: 6
                implicitWidth: 30; implicitHeight: 28; symbolSize: 14
                symbol: root.view.folded ? "rectangle.bottomhalf.inset.filled" : "rectangle.bottomthird.inset.filled"
                symbolColor: root.view.folded ? Theme.accent : Theme.secondary
                tip: root.view.folded ? "Show all lanes  Alt+T" : "Fold timeline  Alt+T"
                onClicked: root.view.folded = !root.view.folded
            }
        }
    }
}
