import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The captions pane's main page: only the transcript generation while the edit has no captions;
// then the switch, the style summary, size, words at a time and case (greyed while the captions
// are off), the transcript editor's button and the generation section to make a new transcript.
Flickable {
    id: page
    objectName: "mainCaptionsPage"
    required property EditorModel editor
    required property CaptionControls controls
    signal openStyles()
    contentHeight: body.height + 24
    clip: true

    component Header: Text { color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
    component Footer: Text { width: parent.width; wrapMode: Text.WordWrap; color: Theme.secondary; font.pixelSize: 11 }

    Rectangle { parent: page; anchors.fill: parent; z: -1; color: Theme.inspector }

    Column {
        id: body
        width: page.width

        PaneTitle { width: parent.width; title: "Captions" }

        Column {
            x: 16
            width: parent.width - 32
            spacing: 16
            topPadding: 8

            Column {
                visible: page.controls.hasCaptions
                width: parent.width
                spacing: 16

                ToggleRow {
                    objectName: "showCaptions"
                    text: "Show captions"
                    checked: page.controls.enabled
                    onToggled: (on) => page.controls.setEnabled(on)
                }

                Column {
                    objectName: "captionStyleRows"
                    width: parent.width
                    spacing: 16
                    enabled: page.controls.enabled
                    opacity: enabled ? 1 : 0.4

                    Column {
                        width: parent.width
                        spacing: 8
                        Header { text: "Style" }
                        Item {
                            objectName: "styleSummary"
                            width: parent.width
                            height: 56
                            Row {
                                anchors.fill: parent
                                spacing: 12
                                CaptionPreviewCard {
                                    objectName: "stylePreview"
                                    width: 128; height: 56
                                    radius: 9
                                    style: page.controls.style
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 128 - 12 - 12 - 16
                                    spacing: 3
                                    Text { objectName: "presetTitle"; text: page.controls.presetTitle; color: Theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold }
                                    Text { width: parent.width; elide: Text.ElideRight; text: page.controls.fontTitle; color: Theme.secondary; font.pixelSize: Theme.captionSize + 1 }
                                }
                                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.right"; width: 12; height: 12; color: Theme.tertiary }
                            }
                            Accessible.role: Accessible.Button
                            Accessible.name: "Styles, fonts and colors"
                            Accessible.onPressAction: page.openStyles()
                            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: page.openStyles() }
                            HoverTip { text: "Styles, fonts and colors" }
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 10
                        Item {
                            width: parent.width
                            height: sizeSlider.implicitHeight
                            Text { text: "Size"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                            Slider {
                                id: sizeSlider
                                objectName: "captionSize"
                                Accessible.name: "Size"
                                x: 70
                                width: parent.width - x - resetSize.width - 8
                                from: 0.5; to: 2.5
                                value: page.controls.size
                                focusPolicy: Qt.NoFocus
                                onMoved: page.controls.setSize(value, true)
                                onPressedChanged: if (!pressed) page.controls.setSize(value, false)
                            }
                            Button {
                                id: resetSize
                                objectName: "resetSize"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Reset"
                                width: 56
                                font.pixelSize: 11
                                enabled: page.controls.canResetSize
                                focusPolicy: Qt.NoFocus
                                onClicked: page.controls.resetSize()
                            }
                        }
                        Column {
                            width: parent.width
                            spacing: 6
                            Text { text: "Words at a time"; color: Theme.primary; font.pixelSize: 12 }
                            Segmented {
                                id: words
                                objectName: "wordsAtATime"
                                readonly property var choices: page.controls.wordChoices()
                                values: choices.map(c => c.value)
                                titles: choices.map(c => c.title)
                                current: page.controls.wordsPerCaption
                                onPicked: (v) => page.controls.setWordsPerCaption(v)
                            }
                        }
                        ToggleRow {
                            objectName: "allCaps"
                            text: "All caps"
                            checked: page.controls.uppercase
                            onToggled: (on) => page.controls.setUppercase(on)
                        }
                        Footer { text: "Drag the captions on the video to move them, or drag a corner to resize." }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 8
                    Header { text: "Transcript" }
                    Item {
                        id: editTranscript
                        objectName: "editTranscript"
                        width: parent.width
                        height: 30
                        Rectangle { anchors.fill: parent; radius: 6; color: hover.hovered ? Theme.controlHover : Theme.control }
                        Row {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            SymbolIcon { symbol: "text.cursor"; width: 14; height: 14; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: "Edit Transcript"; color: Theme.primary; font.pixelSize: 12 }
                        }
                        Text {
                            objectName: "wordCount"
                            anchors.right: parent.right; anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.controls.wordCount + " words"
                            color: Theme.secondary; font.pixelSize: 12
                        }
                        HoverHandler { id: hover }
                        Accessible.role: Accessible.Button
                        Accessible.name: page.controls.wordCount + " words"
                        Accessible.onPressAction: popup.open()
                        MouseArea { anchors.fill: parent; onClicked: popup.open() }
                        TranscriptPopup {
                            id: popup
                            editor: page.editor
                            // Opens on the inspector's leading side, over the player.
                            margins: 8
                            x: -width - 12
                            y: Math.min(0, -height / 2 + editTranscript.height / 2)
                        }
                    }
                }
            }

            GenerateSection {
                width: parent.width
                controls: page.controls
                regenerate: page.controls.hasCaptions
            }
        }
    }
}
