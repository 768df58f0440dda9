import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// Chooses and tunes a camera look: a tile per named look with a thumbnail of the camera in that
// look, the strength, the seven adjustments and saving the current look under a name. It never
// keeps a look of its own: every new look goes to `changed(look, editing)` and the owner passes
// it back through `look`.
Column {
    id: picker
    property var look: ({})
    property var picture
    // The settings store that keeps the saved looks (a model's `tessary::Settings*`).
    property var store
    signal changed(var look, bool editing)
    spacing: 10
    width: parent ? parent.width : 260

    LookPickerModel {
        id: looks
        look: picker.look
    }
    Binding {
        target: looks
        property: "picture"
        value: picker.picture
        when: picker.picture !== undefined && picker.picture !== null
    }
    Binding {
        target: looks
        property: "store"
        value: picker.store
        when: picker.store !== undefined && picker.store !== null
    }
    readonly property LookPickerModel state: looks

    Grid {
        id: grid
        objectName: "lookGrid"
        columns: 4
        columnSpacing: 6
        rowSpacing: 10
        topPadding: 4; bottomPadding: 4
        anchors.horizontalCenter: parent.horizontalCenter
        readonly property real cellWidth: Math.max(10, (picker.width - 3 * columnSpacing) / 4)

        Repeater {
            model: looks.tiles
            Item {
                id: tile
                required property var modelData
                objectName: "lookTile_" + modelData.name
                width: grid.cellWidth
                height: 65 + 4 + nameText.implicitHeight
                readonly property bool selected: { looks.look; return looks.isSelected(modelData.id) }

                PictureView {
                    id: thumb
                    objectName: "thumbnail"
                    width: 52; height: 65
                    anchors.horizontalCenter: parent.horizontalCenter
                    radius: 9
                    image: { looks.thumbnailRevision; return looks.thumbnail(tile.modelData.id) }
                }
                Rectangle {
                    anchors.fill: thumb
                    radius: 9
                    visible: !thumb.hasImage
                    color: Qt.rgba(1, 1, 1, 0.08)
                }
                Rectangle {
                    anchors.fill: thumb
                    radius: 9
                    color: "transparent"
                    border.width: 2.5
                    border.color: tile.selected ? Qt.rgba(0.93, 0.62, 0.22, 1) : "transparent"
                }
                Text {
                    id: nameText
                    anchors.top: thumb.bottom; anchors.topMargin: 4
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 56
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: tile.modelData.name
                    font.pixelSize: 11
                    font.weight: tile.selected ? Font.DemiBold : Font.Normal
                    color: tile.selected ? Theme.primary : Theme.secondary
                }
                Accessible.role: Accessible.Button
                Accessible.name: tile.modelData.name
                Accessible.checked: tile.selected
                Accessible.onPressAction: picker.changed(looks.lookOf(tile.modelData.id), false)
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onTapped: picker.changed(looks.lookOf(tile.modelData.id), false)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    enabled: !tile.modelData.builtIn
                    onTapped: tileMenu.popup()
                }
                Menu {
                    id: tileMenu
                    MenuItem {
                        objectName: "deleteLook"
                        text: "Delete Look"
                        onTriggered: looks.remove(tile.modelData.id)
                    }
                }
            }
        }

        Item {
            id: saveTile
            objectName: "saveLookTile"
            width: grid.cellWidth
            height: 65 + 4 + saveText.implicitHeight
            enabled: !looks.neutral
            opacity: enabled ? 1 : 0.4
            Canvas {
                id: dashed
                width: 52; height: 65
                anchors.horizontalCenter: parent.horizontalCenter
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = Qt.rgba(0.6, 0.6, 0.62, 0.5)
                    ctx.lineWidth = 1.2
                    ctx.setLineDash([4 / 1.2, 3 / 1.2])
                    ctx.roundedRect(0.6, 0.6, width - 1.2, height - 1.2, 9, 9)
                    ctx.stroke()
                }
                SymbolIcon { anchors.centerIn: parent; width: 16; height: 16; symbol: "plus"; color: Theme.secondary }
            }
            Text {
                id: saveText
                anchors.top: dashed.bottom; anchors.topMargin: 4
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Save"
                font.pixelSize: 11
                color: Theme.secondary
            }
            HoverTip { text: "Save the current look as a preset" }
            Accessible.role: Accessible.Button
            Accessible.name: "Save the current look as a preset"
            TapHandler {
                onTapped: {
                    nameField.text = ""
                    saveDialog.open()
                }
            }
        }
    }

    ValueSlider {
        objectName: "look_intensity"
        visible: looks.showsIntensity
        title: "Intensity"
        from: 0; to: 1
        value: looks.look.intensity
        hasReset: true
        reset: looks.resetLook().intensity
        onChanged: (v, editing) => picker.changed(looks.withValue("intensity", v), editing)
    }

    FoldOut {
        id: adjust
        objectName: "adjustFold"
        title: "Adjust"
        symbol: "slider.horizontal.3"
        expanded: looks.adjusting
        onToggled: (open) => looks.adjusting = open
        Column {
            width: adjust.width
            spacing: 14
            Repeater {
                model: [["brightness", "Light", -1], ["contrast", "Contrast", -1], ["saturation", "Color", -1],
                        ["warmth", "Warmth", -1], ["smoothing", "Smooth skin", 0], ["sharpness", "Sharpen", 0],
                        ["vignette", "Vignette", 0]]
                ValueSlider {
                    required property var modelData
                    objectName: "look_" + modelData[0]
                    width: adjust.width
                    title: modelData[1]
                    from: modelData[2]; to: 1
                    value: looks.look[modelData[0]]
                    hasReset: true
                    reset: looks.resetLook()[modelData[0]]
                    unit: function(v) { return looks.valueText(v, modelData[2] < 0) }
                    onChanged: (v, editing) => picker.changed(looks.withValue(modelData[0], v), editing)
                }
            }
            Item {
                width: adjust.width; height: resetAll.implicitHeight
                Button {
                    id: resetAll
                    objectName: "resetAllLook"
                    anchors.right: parent.right
                    text: "Reset All"
                    enabled: !looks.neutral
                    onClicked: picker.changed(looks.resetLook(), false)
                }
            }
        }
    }

    Dialog {
        id: saveDialog
        objectName: "saveLookDialog"
        title: "Save Look"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        standardButtons: Dialog.NoButton
        contentItem: Column {
            spacing: 10
            width: 240
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "It shows up with the other looks, for every recording."
                color: Theme.secondary
                font.pixelSize: 12
            }
            TextField { id: nameField; objectName: "lookName"; width: parent.width; placeholderText: "Name" }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button { text: "Cancel"; onClicked: saveDialog.close() }
                Button {
                    objectName: "saveLookButton"
                    text: "Save"
                    highlighted: true
                    onClicked: {
                        looks.save(nameField.text)
                        saveDialog.close()
                    }
                }
            }
        }
    }
}
