import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The "Clip & Zoom" pane: the selected zoom's level, length, pointer following and delete, and
// the selected clip's length, speed and delete or restore (or how to cut when no clip is
// selected). Every change goes through the editor's commands.
Flickable {
    id: page
    required property EditorModel editor
    required property EditorInspector shell
    readonly property var zoom: shell.selectedZoom
    readonly property var segment: shell.selectedClip
    readonly property bool follows: zoom !== undefined && (zoom.follow === undefined || zoom.follow === null || zoom.follow === true)
    contentHeight: body.height + 24
    clip: true

    InspectorValues { id: fullscreenValues; editor: page.editor }

    Column {
        id: body
        x: 16; y: 12
        width: page.width - 32
        spacing: 16

        Loader {
            objectName: "transitionSection"
            width: parent.width
            active: page.editor.selectedTransition !== ""
            visible: active
            sourceComponent: TransitionSection { width: body.width; editor: page.editor }
        }
        Loader {
            objectName: "sceneSection"
            width: parent.width
            active: page.editor.selectedScene !== ""
            visible: active
            sourceComponent: SceneSection { width: body.width; editor: page.editor }
        }
        Loader {
            objectName: "fullscreenLoader"
            active: fullscreenValues.selectedFullscreen !== undefined
            visible: active
            width: parent.width
            sourceComponent: FullscreenSection { editor: page.editor; region: fullscreenValues.selectedFullscreen }
        }

        Column {
            objectName: "zoomSection"
            visible: page.zoom !== undefined
            width: parent.width
            spacing: 10
            Text { text: "Zoom"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
            ValueSlider {
                objectName: "zoomLevel"
                width: parent.width
                title: "Zoom level"
                from: 1.2; to: 3.0
                value: page.zoom ? page.zoom.scale : 1.6
                hasReset: true
                reset: 1.6
                unit: function(v) { return v.toFixed(1) + "\u00D7" }
                onChanged: (v, editing) => {
                    page.editor.setZoom(page.shell.zoomAtScale(page.zoom, v), editing)
                }
            }
            Row {
                width: parent.width
                Text { text: "Length"; color: Theme.primary; font.pixelSize: 12; width: parent.width / 2 }
                Text {
                    objectName: "zoomLength"
                    width: parent.width / 2; horizontalAlignment: Text.AlignRight
                    text: page.zoom ? page.shell.clock(page.zoom.end - page.zoom.start) : ""
                    color: Theme.secondary; font.pixelSize: 12
                }
            }
            ToggleRow {
                objectName: "followCursor"
                visible: page.editor.hasCursorTimeline
                width: parent.width
                text: "Follow cursor"
                subtitle: "Zooms in where your cursor is and pans with it until the zoom ends."
                checked: page.follows
                onToggled: (on) => {
                    const z = page.zoom
                    z.follow = on
                    page.editor.setZoom(z, false)
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                color: Theme.secondary; font.pixelSize: 12
                text: page.editor.hasCursorTimeline && page.follows
                      ? "Drag the zoom's ends on the timeline to change how long it lasts. Dragging on the video pins the zoom to one spot."
                      : "Drag on the video to move what the zoom shows. Drag the zoom's ends on the timeline to change how long it lasts."
            }
            Item {
                width: parent.width; height: deleteZoom.implicitHeight
                Button {
                    id: deleteZoom
                    objectName: "deleteZoom"
                    text: "Delete Zoom"
                    palette.buttonText: Theme.record
                    onClicked: page.editor.removeZoom(page.zoom.id)
                }
                Button {
                    objectName: "zoomDone"
                    anchors.right: parent.right
                    text: "Done"
                    highlighted: true
                    onClicked: page.editor.selectedZoom = ""
                }
            }
            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: page.zoom !== undefined
                onActivated: page.editor.selectedZoom = ""
            }
        }

        Column {
            objectName: "clipSection"
            width: parent.width
            spacing: 10
            Text { text: "Clip"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
            Text {
                visible: page.segment === undefined
                width: parent.width
                wrapMode: Text.WordWrap
                color: Theme.secondary; font.pixelSize: 12
                text: "Click the scissors (or press C), then click a clip where you want to cut. Press Esc to stop cutting. Click a clip to delete it or change its speed."
            }
            Row {
                visible: page.segment !== undefined
                width: parent.width
                Text { text: "Length"; color: Theme.primary; font.pixelSize: 12; width: parent.width / 2 }
                Text {
                    objectName: "clipLength"
                    width: parent.width / 2; horizontalAlignment: Text.AlignRight
                    text: page.segment ? page.shell.clock(page.segment.length) : ""
                    color: Theme.secondary; font.pixelSize: 12
                }
            }
            Item {
                visible: page.segment !== undefined && !page.segment.removed
                width: parent.width; height: speedBox.implicitHeight
                Text { text: "Speed"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                ComboBox {
                    id: speedBox
                    objectName: "clipSpeed"
                    anchors.right: parent.right
                    width: 120
                    readonly property var entries: page.segment ? page.shell.speedEntries(page.segment.speed) : []
                    model: entries.map(e => e.label)
                    currentIndex: entries.findIndex(e => page.segment && e.speed === page.segment.speed)
                    onActivated: (i) => page.editor.setSpeed(entries[i].speed, page.segment.id)
                }
            }
            Button {
                objectName: "clipRemove"
                visible: page.segment !== undefined
                text: page.segment && page.segment.removed ? "Restore Clip" : "Delete Clip"
                icon.name: page.segment && page.segment.removed ? "arrow.uturn.backward" : "trash"
                palette.buttonText: page.segment && page.segment.removed ? Theme.primary : Theme.record
                onClicked: page.editor.toggleRemoved(page.segment.id)
            }
        }
    }
}
