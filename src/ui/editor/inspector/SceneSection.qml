import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The selected layout region: its arrangement of screen and camera as tiles, the chosen
// arrangement's few values, the length of the morph in and out, delete and Done.
Column {
    id: section
    required property EditorModel editor
    spacing: 10

    SceneSectionModel { id: scene; editor: section.editor }
    readonly property var region: scene.region
    readonly property string kind: scene.kind
    readonly property bool cameraFirst: region.cameraFirst === true
    function has(field) { return region[field] !== undefined && region[field] !== null }
    function percent(v) { return Chrome.percent(v) }

    Text { text: "Layout"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
    Grid {
        objectName: "sceneKinds"
        width: parent.width
        columns: 3
        columnSpacing: 8; rowSpacing: 8
        Repeater {
            model: scene.kinds
            OptionTile {
                required property var modelData
                objectName: "sceneKind_" + modelData.raw
                width: (section.width - 16) / 3
                title: modelData.title
                boxHeight: 46
                selected: section.kind === modelData.raw
                art: SceneDiagram {
                    anchors.centerIn: parent
                    kind: modelData.raw
                    cameraFirst: section.cameraFirst
                    rules: scene
                }
                onClicked: scene.chooseKind(modelData.raw)
            }
        }
    }
    Text {
        objectName: "sceneDescription"
        width: parent.width
        wrapMode: Text.WordWrap
        text: scene.description(section.kind)
        color: Theme.secondary; font.pixelSize: Theme.calloutSize
    }

    Item { width: 1; height: 6 }

    // Bubble: the camera's corner and size.
    Item {
        visible: section.kind === "bubble" || section.kind === "presenter"
        width: parent.width; height: grid.height
        Text {
            text: section.kind === "presenter" ? "Screen position" : "Camera position"
            color: Theme.primary; font.pixelSize: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        CornerGrid {
            id: grid
            objectName: "sceneCorner"
            anchors.right: parent.right
            rules: scene
            corner: scene.shownCorner(section.kind, section.has("corner") ? section.region.corner : "")
            onPick: (c) => scene.set("corner", c, false)
        }
    }
    ValueSlider {
        objectName: "sceneCameraSize"
        visible: section.kind === "bubble"
        title: "Camera size"
        from: 0.14; to: 0.45
        value: section.has("size") ? section.region.size : scene.cameraSize
        unit: section.percent
        onChanged: (v, editing) => scene.set("size", v, editing)
    }

    // Presenter: the screen card's size and how far you move aside.
    ValueSlider {
        objectName: "sceneScreenSize"
        visible: section.kind === "presenter"
        title: "Screen size"
        from: 0.3; to: 0.7
        value: section.has("size") ? section.region.size : 0.48
        unit: section.percent
        onChanged: (v, editing) => scene.set("size", v, editing)
    }
    ValueSlider {
        objectName: "sceneAside"
        visible: section.kind === "presenter" && scene.showsAside(section.has("corner") ? section.region.corner : "")
        title: "Move me aside"
        from: 0; to: 1
        value: section.has("slide") ? section.region.slide : 1.0
        hasReset: true
        reset: 1.0
        unit: function(v) { return v < 0.01 ? "Centered" : Chrome.percent(v) }
        onChanged: (v, editing) => scene.set("slide", v, editing)
    }

    // Split, cards and overlap: which side the camera takes.
    Item {
        visible: section.kind === "split" || section.kind === "cards" || section.kind === "overlap"
        width: parent.width; height: sidePicker.implicitHeight
        Text { text: "Camera"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        Segmented {
            id: sidePicker
            objectName: "sceneSide"
            anchors.right: parent.right
            values: [false, true]
            titles: ["On the right", "On the left"]
            current: section.cameraFirst
            onPicked: (v) => scene.set("cameraFirst", v, false)
        }
    }
    Item {
        visible: section.kind === "split"
        width: parent.width; height: ratioPicker.implicitHeight
        Text { text: "Screen gets"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        Segmented {
            id: ratioPicker
            objectName: "sceneRatio"
            anchors.right: parent.right
            values: ["auto", "half", "twoThirds", "third"]
            titles: ["Auto", "\u00BD \u00BD", "\u2154 \u2153", "\u2153 \u2154"]
            current: section.has("ratio") ? section.region.ratio : scene.splitRatio
            onPicked: (v) => scene.set("ratio", v, false)
        }
    }
    ToggleRow {
        objectName: "sceneFramed"
        visible: section.kind === "split" || section.kind === "camera"
        text: "Wallpaper around it"
        subtitle: "Rounded, with a shadow and your wallpaper showing. Off fills the frame edge to edge."
        checked: !section.has("framed") || section.region.framed === true
        onToggled: (on) => scene.set("framed", on, false)
    }

    // 3D: the turn, its strength and the sway.
    Item {
        visible: section.kind === "tilt"
        width: parent.width; height: angle.implicitHeight
        Text { text: "Angle"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        ComboBox {
            id: angle
            objectName: "sceneAngle"
            anchors.right: parent.right
            width: 140
            readonly property var values: ["right", "left", "back", "showcase"]
            model: ["Turn right", "Turn left", "Lean back", "Showcase"]
            currentIndex: values.indexOf(section.has("tilt") ? section.region.tilt : "showcase")
            onActivated: (i) => scene.set("tilt", values[i], false)
        }
    }
    ValueSlider {
        objectName: "sceneStrength"
        visible: section.kind === "tilt"
        title: "Strength"
        from: 0.2; to: 1
        value: scene.shownStrength(section.region.strength)
        hasReset: true
        reset: 0.6
        unit: section.percent
        onChanged: (v, editing) => scene.set("strength", v, editing)
    }
    ToggleRow {
        objectName: "sceneDrift"
        visible: section.kind === "tilt"
        text: "Keep it moving"
        subtitle: "The screen sways a little while it's turned, as if hand-held."
        checked: !section.has("drift") || section.region.drift === true
        onToggled: (on) => scene.set("drift", on, false)
    }

    ValueSlider {
        objectName: "sceneTransition"
        title: "Transition"
        from: 0.2; to: 1.5
        value: section.has("transition") ? section.region.transition : 0.6
        hasReset: true
        reset: 0.6
        unit: function(v) { return scene.secondsText(v) }
        onChanged: (v, editing) => scene.set("transition", v, editing)
    }
    Item {
        width: parent.width; height: lengthText.implicitHeight
        Text { text: "Length"; color: Theme.primary; font.pixelSize: 12 }
        Text {
            id: lengthText
            objectName: "sceneLength"
            anchors.right: parent.right
            text: section.has("start") ? scene.clock(section.region.end - section.region.start) : ""
            color: Theme.secondary; font.pixelSize: 12
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Drag the bar on the timeline to move it, and its ends to change how long it lasts. Put two layouts right next to each other and one morphs straight into the next."
        color: Theme.secondary; font.pixelSize: Theme.calloutSize
    }
    Item {
        width: parent.width; height: deleteButton.implicitHeight
        Button {
            id: deleteButton
            objectName: "sceneDelete"
            text: "Delete Layout"
            palette.buttonText: Theme.record
            onClicked: scene.remove()
        }
        Button {
            objectName: "sceneDone"
            anchors.right: parent.right
            text: "Done"
            highlighted: true
            onClicked: scene.done()
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: scene.done()
    }
}
