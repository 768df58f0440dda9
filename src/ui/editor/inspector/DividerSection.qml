import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The split pane: how the seam between the screen half and the camera half is marked (none,
// a line, a shadow or a text band) and the chosen style's controls. Every change goes through
// the editor's divider command; typing in the label is shown at once and committed 0.8 s after
// the last keystroke, on Return, or when the label controls go away.
Flickable {
    id: section
    required property EditorModel editor
    contentHeight: body.height + 24
    clip: true

    DividerSectionModel { id: divider; editor: section.editor }
    readonly property var settings: divider.settings

    function colorOf(c) { return Qt.rgba(c.red, c.green, c.blue, c.alpha) }

    Column {
        id: body
        x: 16; y: 12
        width: section.width - 32
        spacing: 10

        Text { text: "Style"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
        Row {
            objectName: "dividerStyles"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: [{ raw: "none", title: "None" }, { raw: "line", title: "Line" },
                        { raw: "shadow", title: "Shadow" }, { raw: "label", title: "Label" }]
                OptionTile {
                    required property var modelData
                    objectName: "dividerStyle_" + modelData.raw
                    width: (body.width - 24) / 4
                    title: modelData.title
                    boxHeight: 66
                    selected: divider.style === modelData.raw
                    art: SplitDiagram {
                        anchors.centerIn: parent
                        style: modelData.raw
                        settings: section.settings
                        rules: divider
                    }
                    onClicked: divider.chooseStyle(modelData.raw)
                }
            }
        }

        Item { width: 1; height: 6 }

        // The chosen style's controls. A style choice is committed inside a spring: the new
        // controls ease in rather than jump in place.
        Column {
            id: styleBody
            objectName: "dividerStyleBody"
            width: parent.width
            spacing: 10
            readonly property string shownStyle: divider.style
            onShownStyleChanged: styleSpring.restart()
            transform: Translate { id: styleShift }
            ParallelAnimation {
                id: styleSpring
                NumberAnimation { target: styleBody; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
                NumberAnimation { target: styleShift; property: "y"; from: -6; to: 0; duration: 200; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
            }

            Text {
                objectName: "dividerNoneText"
                visible: divider.style === "none"
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Screen and camera meet with a clean edge. Pick a style above to mark the seam."
                color: Theme.secondary; font.pixelSize: Theme.calloutSize
            }

            Column {
                objectName: "dividerLine"
                visible: divider.style === "line"
                width: parent.width
                spacing: 10
                Text { text: "Line"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                ValueSlider {
                    objectName: "dividerThickness"
                    title: "Thickness"
                    from: 2; to: 120
                    value: section.settings.lineThickness
                    unit: function(v) { return divider.thicknessText(v) }
                    onChanged: (v, editing) => divider.setNumber("lineThickness", v, editing)
                }
                Column {
                    width: parent.width
                    spacing: 8
                    Text { text: "Color"; color: Theme.primary; font.pixelSize: 12 }
                    SwatchRow {
                        objectName: "dividerLineColor"
                        color: section.colorOf(section.settings.lineColor)
                        onChanged: (c, editing) => divider.setColor("lineColor", c, editing)
                    }
                }
            }

            Column {
                objectName: "dividerShadow"
                visible: divider.style === "shadow"
                width: parent.width
                spacing: 10
                Text { text: "Shadow"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                ValueSlider {
                    objectName: "dividerShadowSize"
                    title: "Size"
                    from: 0; to: 1
                    value: section.settings.shadowSize
                    onChanged: (v, editing) => divider.setNumber("shadowSize", v, editing)
                }
                ValueSlider {
                    objectName: "dividerIntensity"
                    title: "Intensity"
                    from: 0.1; to: 1
                    value: divider.intensity
                    onChanged: (v, editing) => divider.setNumber("shadowOpacity", v, editing)
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Falls from the top half onto the bottom one, so the top looks like it sits above."
                    color: Theme.secondary; font.pixelSize: 11
                }
            }

            Loader {
                objectName: "dividerLabel"
                width: parent.width
                active: divider.style === "label"
                visible: active
                sourceComponent: Column {
                    width: body.width
                    spacing: 10
                    // Typing still waiting for its delayed commit is committed when these controls
                    // go away (another style, another page, the editor closing).
                    Component.onDestruction: divider.closeLabel()
                    Text { text: "Label"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                    Item {
                        width: parent.width; height: field.implicitHeight
                        Text { text: "Text"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                        TextField {
                            id: field
                            objectName: "dividerLabelText"
                            anchors.right: parent.right
                            width: parent.width - 60
                            placeholderText: "e.g. BEFORE \u2192 AFTER"
                            text: divider.labelText
                            onTextEdited: divider.typeLabel(text)
                            onAccepted: divider.commitLabel()
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 8
                        Text { text: "Text color"; color: Theme.primary; font.pixelSize: 12 }
                        SwatchRow {
                            objectName: "dividerLabelColor"
                            color: section.colorOf(section.settings.labelColor)
                            onChanged: (c, editing) => divider.setColor("labelColor", c, editing)
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 8
                        Text { text: "Background"; color: Theme.primary; font.pixelSize: 12 }
                        SwatchRow {
                            objectName: "dividerLabelBackground"
                            color: section.colorOf(section.settings.labelBackground)
                            showsOpacity: true
                            onChanged: (c, editing) => divider.setColor("labelBackground", c, editing)
                        }
                    }
                }
            }
        }
    }
}
