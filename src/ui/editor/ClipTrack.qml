import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The clips of the edit one after another along source time: a press selects a clip and
// scrubs, a release seeks exactly; with the cut tool on, a release splits the clip at the
// pointer (moved onto a nearby speech boundary). A right click opens the clip menu.
Item {
    id: root
    required property EditorPage page
    required property Item timeline
    required property Item space
    readonly property EditorModel editor: page.editor
    readonly property bool cutting: editor !== null && editor.isCutting

    Repeater {
        model: root.page.segmentModel
        delegate: Item {
            id: tile
            required property var entry
            readonly property real nominal: (entry.end - entry.start) * root.timeline.metrics.scale
            readonly property bool selected: root.editor !== null && root.editor.selection === entry.id
            objectName: "clip" + entry.index
            x: root.timeline.xOf(entry.start) + 1.5
            width: Math.max(nominal - 3, 2)
            height: root.height

            // A kept clip: amber, its waveform, its length and speed.
            Rectangle {
                visible: !tile.entry.removed
                anchors.fill: parent
                radius: 9
                clip: true
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0.62, 0.40, 0.13, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.86, 0.58, 0.24, 1) }
                }
                WaveformItem {
                    x: 0; y: 6
                    width: parent.width
                    height: parent.height - 6
                    peaks: root.editor ? root.editor.waveform : []
                    start: tile.entry.start
                    end: tile.entry.end
                    volume: root.editor ? root.editor.volume : 1
                    topColor: Qt.rgba(1, 0.86, 0.62, 0.55)
                    bottomColor: Qt.rgba(1, 0.86, 0.62, 0.25)
                }
                Column {
                    visible: tile.nominal > 70
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Clip"; color: "white"; opacity: 0.5
                        font.pixelSize: 10; font.weight: Font.DemiBold
                    }
                    Row {
                        spacing: 5
                        Text { text: tile.entry.lengthText; color: "white"; font.pixelSize: 12; font.weight: Font.DemiBold }
                        SymbolIcon { width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; symbol: "speedometer"; color: "white" }
                        Text { text: tile.entry.speedText; color: "white"; font.pixelSize: 12; font.weight: Font.DemiBold }
                    }
                }
            }
            // A removed clip: a faint fill with a dashed outline.
            Rectangle {
                visible: tile.entry.removed
                anchors.fill: parent
                radius: 9
                color: Qt.rgba(1, 1, 1, 0.03)
            }
            Canvas {
                id: dashes
                visible: tile.entry.removed
                anchors.fill: parent
                readonly property real alpha: tile.selected ? 0.6 : 0.22
                onAlphaChanged: requestPaint()
                onWidthChanged: requestPaint()
                onPaint: {
                    const g = getContext("2d")
                    g.reset()
                    g.strokeStyle = Qt.rgba(1, 1, 1, alpha)
                    g.lineWidth = 1.5
                    g.setLineDash([5 / 1.5, 4 / 1.5])
                    g.roundedRect(0.75, 0.75, width - 1.5, height - 1.5, 8, 8)
                    g.stroke()
                }
            }
            Row {
                visible: tile.entry.removed && tile.nominal > 56
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon { width: 11; height: 11; symbol: "scissors"; color: Theme.secondary }
                Text { text: "Cut"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.Medium }
            }
            Rectangle {  // the rim
                visible: !tile.entry.removed
                anchors.fill: parent
                radius: 9
                color: "transparent"
                border.width: tile.selected ? 2 : 1
                border.color: tile.selected ? Qt.rgba(1, 1, 1, 0.95) : Qt.rgba(1, 1, 1, 0.25)
            }

            MouseArea {
                Accessible.role: Accessible.ListItem
                Accessible.name: tile.entry.removed ? "Cut" : "Clip, " + tile.entry.lengthText
                Accessible.selected: tile.selected
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                function timeOf(m) { return root.timeline.timeAt(mapToItem(root.space, m.x, m.y).x) }
                onPressed: (m) => {
                    if (m.button === Qt.RightButton) {
                        menu.segment = tile.entry
                        menu.popup()
                        return
                    }
                    if (root.cutting) return
                    root.page.selectClip(tile.entry.id)
                    root.page.scrub(timeOf(m))
                }
                onPositionChanged: (m) => {
                    if (!pressed || root.cutting || (m.buttons & Qt.LeftButton) === 0) return
                    root.page.selectClip(tile.entry.id)
                    root.page.scrub(timeOf(m))
                }
                onReleased: (m) => {
                    if (m.button !== Qt.LeftButton) return
                    if (root.cutting) root.page.cutAt(timeOf(m), root.timeline.metrics.snapTolerance)
                    else root.page.seek(timeOf(m))
                }
            }
        }
    }

    ClipMenu {
        id: menu
        page: root.page
        timeline: root.timeline
    }
}
