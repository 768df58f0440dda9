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
    objectName: "transportBar"
    required property EditorPage page
    required property Item view   // the editor page: fold state, pane, typing
    readonly property EditorModel editor: page.editor
    readonly property bool cutting: editor !== null && editor.isCutting
    readonly property color amber: Qt.rgba(0.93, 0.62, 0.22, 1)

    // One row of 48 points; two where the tools do not fit beside the middle and right groups
    // (a narrow window): the tools above, the transport and zoom below, next to the timeline.
    implicitHeight: lanes.stacked ? 96 : 48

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

    // The middle group sits at the bar's centre; tools too wide for the room on its left push it
    // right, as far as the right group lets it. The cut hint stands after the tools where the row
    // has room for all of it (that room is kept while not cutting too, so the play buttons never
    // jump when the cut tool comes on); elsewhere it moves just above the bar, into the margin
    // the player keeps around the picture. So at no width does anything run under anything else.
    Item {
        id: lanes
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        readonly property real gap: 8
        readonly property real toolsEnd: tools.width + gap
        readonly property real hintEnd: toolsEnd + hint.implicitWidth + gap
        readonly property real latest: width - right.width - gap - middle.width
        readonly property bool stacked: toolsEnd > latest
        readonly property bool hintInRow: stacked ? hintEnd - gap <= width : hintEnd <= latest
        readonly property real centred: (width - middle.width) / 2

        Item {  // left
            objectName: "transportLeft"
            width: parent.width
            height: 48
            RowLayout {
                id: tools
                objectName: "transportTools"
                height: parent.height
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
            }
            Text {
                id: hint
                objectName: "cutHint"
                readonly property bool above: !lanes.hintInRow
                x: above ? 0 : lanes.toolsEnd
                y: above ? -height - 6 : (parent.height - height) / 2
                width: Math.min(implicitWidth, lanes.width - x)
                visible: root.cutting
                leftPadding: 6
                elide: Text.ElideRight
                text: "Click a clip to cut"
                color: Theme.secondary
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }

        RowLayout {  // middle
            id: middle
            objectName: "transportMiddle"
            x: lanes.stacked ? Math.max(0, Math.min(lanes.centred, lanes.latest))
                             : Math.min(Math.max(lanes.centred, lanes.hintInRow ? lanes.hintEnd : lanes.toolsEnd), lanes.latest)
            y: lanes.stacked ? 48 : 0
            width: implicitWidth
            height: 48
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
                activeFocusOnTab: true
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
            id: right
            objectName: "transportRight"
            anchors.right: parent.right
            y: middle.y
            width: implicitWidth
            height: 48
            spacing: 8
            SymbolIcon { width: 13; height: 13; symbol: "minus.magnifyingglass"; color: Theme.secondary }
            Slider {
                objectName: "zoomSlider"
                Accessible.name: "Timeline zoom"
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
