import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The camera of a desktop style: shown or not, its layout (overlay bubble, split, cut-out) and
// that layout's options. It never writes a model: every change reports a complete new style
// (a map with the style's JSON keys) and whether a slider is still being dragged.
Column {
    id: controls
    property var style: DesktopStyleRules.defaults
    signal changed(var style, bool editing)
    width: parent ? parent.width : 300
    spacing: 14

    readonly property string layout: style.cameraLayout
    function report(key, value, editing) {
        const next = Object.assign({}, style)
        next[key] = value
        changed(next, editing === true)
    }

    FormSection {
        ToggleRow {
            objectName: "hideCamera"
            text: "Hide camera"; symbol: "eye.slash"
            checked: controls.style.showsCamera === false
            onToggled: (on) => controls.report("showsCamera", !on, false)
        }
    }
    Column {
        width: parent.width
        spacing: 14
        enabled: controls.style.showsCamera !== false
        opacity: enabled ? 1 : 0.5

        FormSection {
            title: "Layout"
            Row {
                spacing: 8
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: [["overlay", "Camera overlay"], ["split", "Split screen"], ["cutout", "Camera cutout"]]
                    delegate: OptionTile {
                        required property var modelData
                        objectName: "layout_" + modelData[0]
                        width: 84; boxHeight: 48
                        title: modelData[1]
                        selected: controls.layout === modelData[0]
                        art: LayoutDiagram { anchors.centerIn: parent; layout: modelData[0] }
                        onClicked: controls.report("cameraLayout", modelData[0], false)
                    }
                }
            }
        }

        // Overlay: position, camera, more.
        FormSection {
            visible: controls.layout === "overlay"
            title: "Position"
            PositionGrid {
                objectName: "positionGrid"
                selection: controls.style.corner
                onSelect: (corner) => controls.report("corner", corner, false)
            }
        }
        FormSection {
            visible: controls.layout === "overlay"
            title: "Camera"
            Row {
                width: parent.width
                spacing: 4
                Repeater {
                    model: [["wide", "16:9", 12, 6.75], ["classic", "4:3", 12, 9], ["square", "1:1", 12, 12], ["tall", "3:4", 9, 12], ["vertical", "9:16", 6.75, 12]]
                    delegate: Rectangle {
                        required property var modelData
                        readonly property bool selected: controls.style.cameraAspect === modelData[0]
                        objectName: "aspect_" + modelData[0]
                        width: (parent.width - 16) / 5; height: 28; radius: 7
                        color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22) : Qt.rgba(1, 1, 1, 0.05)
                        Row {
                            anchors.centerIn: parent
                            spacing: 5
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: modelData[2]; height: modelData[3]; radius: 1.5
                                color: "transparent"; border.width: 1.5
                                border.color: parent.parent.selected ? Theme.accent : Theme.secondary
                            }
                            Text { text: modelData[1]; font.pointSize: 8.6; font.weight: Font.DemiBold; color: parent.parent.selected ? Theme.accent : Theme.secondary }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData[1]
                        Accessible.checked: selected
                        Accessible.onPressAction: controls.report("cameraAspect", modelData[0], false)
                        MouseArea { anchors.fill: parent; onClicked: controls.report("cameraAspect", modelData[0], false) }
                    }
                }
            }
            ValueSlider {
                objectName: "cameraSize"
                title: "Camera size"; from: 0.14; to: 0.45; hasReset: true; reset: DesktopStyleRules.defaults.cameraSize
                value: controls.style.cameraSize
                unit: function(v) { return DesktopStyleRules.percentText(v) }
                onChanged: (v, editing) => controls.report("cameraSize", v, editing)
            }
            ValueSlider {
                objectName: "corners"
                title: "Corners"; from: 0; to: 0.5; hasReset: true; reset: 0.5
                value: DesktopStyleRules.roundness(controls.style)
                unit: function(v) { return DesktopStyleRules.cornersText(v) }
                onChanged: (v, editing) => controls.report("cameraRadius", v, editing)
            }
            ValueSlider {
                objectName: "zoomedSize"
                title: "Size while zoomed"; from: 0.4; to: 1.6; hasReset: true; reset: DesktopStyleRules.defaults.zoomCamera
                value: controls.style.zoomCamera
                unit: function(v) { return DesktopStyleRules.zoomText(v) }
                onChanged: (v, editing) => controls.report("zoomCamera", v, editing)
            }
        }
        FormSection {
            visible: controls.layout === "overlay"
            FoldOut {
                title: "More"
                ToggleRow {
                    text: "Fill frame"
                    subtitle: "Trims the screen's edges so no wallpaper shows around it."
                    checked: controls.style.avoidEmptyArea === true
                    onToggled: (on) => controls.report("avoidEmptyArea", on, false)
                }
            }
        }

        // Split: ratio, flip, fill.
        FormSection {
            visible: controls.layout === "split"
            Text { text: "Split ratio"; color: Theme.primary; font.pixelSize: 12 }
            Row {
                spacing: 6
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: [["auto", "Auto", 0.7], ["half", "½ ½", 0.5], ["twoThirds", "⅔ ⅓", 2 / 3], ["third", "⅓ ⅔", 1 / 3]]
                    delegate: OptionTile {
                        required property var modelData
                        objectName: "split_" + modelData[0]
                        width: 62; boxHeight: 40
                        title: modelData[1]
                        selected: controls.style.splitRatio === modelData[0]
                        art: SplitRatioDiagram { anchors.centerIn: parent; share: modelData[2]; flipped: controls.style.flipSplit === true }
                        onClicked: controls.report("splitRatio", modelData[0], false)
                    }
                }
            }
            ToggleRow {
                text: "Flip"; subtitle: "The camera goes on the other side."
                checked: controls.style.flipSplit === true
                onToggled: (on) => controls.report("flipSplit", on, false)
            }
            Column {
                width: parent.width
                spacing: 4
                Text { text: "Fill"; color: Theme.primary; font.pixelSize: 12 }
                Text {
                    objectName: "fillLine"
                    text: controls.style.splitPadded === true ? "Both halves sit on the wallpaper." : "The split fills the whole frame."
                    color: Theme.secondary; font.pixelSize: 10
                }
                Row {
                    spacing: 4
                    Repeater {
                        model: [["Fullscreen", false], ["Padded", true]]
                        delegate: Rectangle {
                            required property var modelData
                            readonly property bool selected: (controls.style.splitPadded === true) === modelData[1]
                            objectName: "fill_" + modelData[0]
                            width: 90; height: 24; radius: 6
                            color: selected ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.04)
                            Text { anchors.centerIn: parent; text: modelData[0]; color: Theme.primary; font.pixelSize: 11 }
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData[0]
                            Accessible.checked: selected
                            Accessible.onPressAction: controls.report("splitPadded", modelData[1], false)
                            MouseArea { anchors.fill: parent; onClicked: controls.report("splitPadded", modelData[1], false) }
                        }
                    }
                }
            }
        }

        // Cutout: three positions and the size.
        FormSection {
            visible: controls.layout === "cutout"
            title: "Camera position"
            Item {
                width: parent.width; height: 52
                Rectangle { anchors.fill: parent; radius: 10; color: Qt.rgba(1, 1, 1, 0.04) }
                Repeater {
                    model: ["bottomLeft", "bottom", "bottomRight"]
                    delegate: Rectangle {
                        required property string modelData
                        required property int index
                        readonly property bool selected: controls.style.corner === modelData
                        objectName: "cutout_" + modelData
                        width: 24; height: 24; radius: 12
                        x: 14 + index * (parent.width - 28 - 24) / 2; y: 14
                        color: selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.12)
                        Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: parent.selected ? "white" : Qt.rgba(1, 1, 1, 0.7) }
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData
                        Accessible.checked: selected
                        Accessible.onPressAction: controls.report("corner", modelData, false)
                        MouseArea { anchors.fill: parent; onClicked: controls.report("corner", modelData, false) }
                    }
                }
            }
        }
        FormSection {
            visible: controls.layout === "cutout"
            ValueSlider {
                title: "Camera size"; from: 0.14; to: 0.45; hasReset: true; reset: DesktopStyleRules.defaults.cameraSize
                value: controls.style.cameraSize
                unit: function(v) { return DesktopStyleRules.percentText(v) }
                onChanged: (v, editing) => controls.report("cameraSize", v, editing)
            }
            Text {
                width: parent.width; wrapMode: Text.WordWrap
                text: "Your background is removed on this computer, so only you stand in front of the screen. Works best with good light."
                color: Theme.secondary; font.pixelSize: 10
            }
        }

        FormSection {
            ToggleRow {
                text: "Hide during silence"; symbol: "person.wave.2"
                subtitle: "The camera fades out while you're not talking."
                checked: controls.style.hideDuringSilence === true
                onToggled: (on) => controls.report("hideDuringSilence", on, false)
            }
        }
    }
}
