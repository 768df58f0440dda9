import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The selected fullscreen stretch: what fills the frame, how far it is enlarged, whether it
// follows the pointer and how long it eases in and out. Every write starts from the stretch as
// the section was given it, replaces the fields named and hands the whole stretch to the
// editor. Sliders preview while dragged and commit once on release.
Column {
    id: section
    required property EditorModel editor
    required property var region
    readonly property bool follows: region.follow === undefined || region.follow === null || region.follow === true
    readonly property bool positioned: (region.focus !== undefined && region.focus !== null)
                                       || (region.zoom !== undefined && region.zoom !== null)
    objectName: "fullscreenSection"
    spacing: 10

    function write(changes, editing) {
        const next = Object.assign({}, section.region)
        for (const key in changes) {
            if (changes[key] === undefined) delete next[key]
            else next[key] = changes[key]
        }
        section.editor.setLayout(next, editing)
    }

    InspectorValues { id: paneValues; editor: section.editor }

    Text { text: "Fullscreen"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
    Row {
        spacing: 8
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            model: [["screen", "Screen"], ["camera", "Camera"]]
            delegate: OptionTile {
                required property var modelData
                objectName: "fullscreen_" + modelData[0]
                width: 84; boxHeight: 70
                title: modelData[1]
                selected: section.region.target === modelData[0]
                art: FullscreenDiagram { anchors.centerIn: parent; target: modelData[0] }
                onClicked: section.write({ target: modelData[0] }, false)
            }
        }
    }
    ValueSlider {
        objectName: "fullscreenSize"
        title: "Size"
        from: 1; to: 3
        value: section.region.zoom === undefined || section.region.zoom === null ? 1 : section.region.zoom
        unit: function(v) { return v.toFixed(1) + "\u00D7" }
        onChanged: (v, editing) => section.write({ zoom: v }, editing)
    }
    ToggleRow {
        objectName: "fullscreenFollow"
        visible: section.region.target === "screen" && section.editor.hasCursorTimeline
        text: "Follow cursor"
        subtitle: "Keeps your cursor in view. Dragging on the video places it yourself."
        checked: section.follows
        onToggled: (on) => section.write(on ? { follow: true, focus: undefined } : { follow: false }, false)
    }
    Button {
        objectName: "fullscreenResetPosition"
        visible: section.positioned
        text: "Reset Position"
        onClicked: section.write({ focus: undefined, zoom: undefined, follow: undefined }, false)
    }
    ValueSlider {
        objectName: "fullscreenTransition"
        title: "Transition"
        from: 0.15; to: 1.2
        value: section.region.transition === undefined || section.region.transition === null ? 0.5 : section.region.transition
        unit: function(v) { return v.toFixed(2) + " s" }
        onChanged: (v, editing) => section.write({ transition: v }, editing)
    }
    Row {
        width: parent.width
        Text { text: "Length"; color: Theme.primary; font.pixelSize: 12; width: parent.width / 2 }
        Text {
            objectName: "fullscreenLength"
            width: parent.width / 2; horizontalAlignment: Text.AlignRight
            text: paneValues.clock(section.region.end - section.region.start)
            color: Theme.secondary; font.pixelSize: 12
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Drag on the video to choose what fills the phone. Drag the bar's ends on the timeline to change how long it lasts."
        color: Theme.secondary; font.pixelSize: 12
    }
    Row {
        objectName: "fullscreenOlderNote"
        visible: !paneValues.keepsSources
        width: parent.width
        spacing: 6
        SymbolIcon { symbol: "info.circle"; width: 12; height: 12; color: Theme.secondary; y: 1 }
        Text {
            width: parent.width - 18
            wrapMode: Text.WordWrap
            text: "This recording was made before Brimvo Studio saved the full screen and camera, so fullscreen enlarges its half and looks softer. New Dual recordings are sharp."
            color: Theme.secondary; font.pixelSize: 11
        }
    }
    Item {
        width: parent.width; height: deleteButton.implicitHeight
        Button {
            id: deleteButton
            objectName: "deleteFullscreen"
            text: "Delete Fullscreen"
            palette.buttonText: Theme.record
            onClicked: section.editor.removeLayout(section.region.id)
        }
        Button {
            objectName: "fullscreenDone"
            anchors.right: parent.right
            text: "Done"
            highlighted: true
            onClicked: section.editor.selectedLayout = ""
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: section.visible
        onActivated: section.editor.selectedLayout = ""
    }
}
