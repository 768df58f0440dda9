import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The captions pane's styles page: the fifteen styles by group, the caption fonts by group and
// the caption colours, on three tabs (the last one chosen is remembered). Every choice is one
// undo step.
Item {
    id: page
    objectName: "stylesPage"
    required property CaptionControls controls
    signal back()

    component Header: Text { color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }

    Rectangle { anchors.fill: parent; color: Theme.inspector }

    Column {
        id: head
        width: parent.width
        PaneTitle {
            objectName: "stylesTitle"
            width: parent.width
            title: "Caption Style"
            hasBack: true
            backTitle: "Back to Captions"
            onBack: page.back()
        }
        Item {
            width: parent.width
            height: tabs.implicitHeight + 8
            Segmented {
                id: tabs
                objectName: "stylesTabs"
                x: 20; y: 8
                values: ["Styles", "Fonts", "Colors"]
                titles: ["Styles", "Fonts", "Colors"]
                current: page.controls.stylesTab
                onPicked: (v) => page.controls.stylesTab = v
            }
        }
    }

    Flickable {
        id: flick
        y: head.height + 8
        width: parent.width
        height: parent.height - y
        contentHeight: content.height + 24
        clip: true
        Loader {
            id: content
            x: 16
            width: flick.width - 32
            sourceComponent: ({Styles: styles, Fonts: fonts, Colors: colors})[page.controls.stylesTab]
        }
    }

    Component {
        id: styles
        Column {
            spacing: 14
            Repeater {
                model: page.controls.presetGroups()
                delegate: Column {
                    required property var modelData
                    width: parent.width
                    spacing: 8
                    Header { text: modelData.title }
                    Grid {
                        id: presetGrid
                        width: parent.width
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 10
                        topPadding: 2; bottomPadding: 2
                        Repeater {
                            model: modelData.presets
                            delegate: PresetTile {
                                required property var modelData
                                preset: modelData
                                width: (presetGrid.width - 8) / 2
                                height: implicitHeight
                                selected: page.controls.preset === modelData.raw
                                onPicked: page.controls.choosePreset(modelData.raw)
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "presetDetail"
                width: parent.width
                wrapMode: Text.WordWrap
                text: page.controls.presetDetail
                color: Theme.secondary; font.pixelSize: Theme.calloutSize
            }
        }
    }

    Component {
        id: fonts
        Column {
            spacing: 14
            Repeater {
                model: page.controls.fontGroups()
                delegate: Column {
                    required property var modelData
                    width: parent.width
                    spacing: 8
                    Header { text: modelData.title }
                    Grid {
                        id: fontGrid
                        width: parent.width
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 8
                        topPadding: 2; bottomPadding: 2
                        Repeater {
                            model: modelData.fonts
                            delegate: FontTile {
                                required property var modelData
                                font: modelData
                                controls: page.controls
                                width: (fontGrid.width - 8) / 2
                                height: implicitHeight
                                uppercase: page.controls.uppercase
                                selected: page.controls.fontId === modelData.id
                                onPicked: page.controls.setFont(modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: colors
        Column {
            spacing: 16
            Column {
                width: parent.width
                spacing: 8
                Header { text: "Text" }
                ColorGrid {
                    objectName: "textColors"
                    controls: page.controls
                    selected: page.controls.textColor
                    onPick: (c) => page.controls.setTextColor(c)
                }
            }
            Column {
                visible: page.controls.usesOutline
                width: parent.width
                spacing: 8
                ToggleRow {
                    objectName: "outlineSwitch"
                    text: "Outline"
                    checked: page.controls.outline
                    onToggled: (on) => page.controls.setOutline(on)
                }
                ColorGrid {
                    objectName: "outlineColors"
                    controls: page.controls
                    visible: page.controls.outline
                    selected: page.controls.outlineColor
                    onPick: (c) => page.controls.setOutlineColor(c)
                }
            }
            Column {
                visible: page.controls.highlightTitle !== ""
                width: parent.width
                spacing: 8
                Header { objectName: "highlightTitle"; text: page.controls.highlightTitle }
                ColorGrid {
                    objectName: "highlightColors"
                    controls: page.controls
                    selected: page.controls.highlight
                    onPick: (c) => page.controls.setHighlight(c)
                }
            }
            Button {
                objectName: "resetColors"
                text: "Reset Colors to " + page.controls.presetTitle
                focusPolicy: Qt.NoFocus
                onClicked: page.controls.resetColors()
            }
        }
    }
}
