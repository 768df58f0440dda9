import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The audio pane's voice page: how loud the recorded voice plays (muted to twice its level)
// with presets, and voice isolation with the cleanup's progress and its error.
Flickable {
    id: section
    required property EditorModel editor
    contentHeight: body.height + 24
    clip: true

    VoiceSectionModel { id: voice; editor: section.editor }

    Column {
        id: body
        x: 16; y: 12
        width: section.width - 32
        spacing: 10

        Text { text: "Recording"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 40; height: 40; radius: 10
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0.62, 0.40, 0.13, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.86, 0.58, 0.24, 1) }
                }
                SymbolIcon {
                    objectName: "voiceSymbol"
                    anchors.centerIn: parent
                    width: 18; height: 18
                    symbol: voice.symbol(voice.volume)
                    color: "white"
                }
            }
            Column {
                width: parent.width - 52
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    width: parent.width; height: 16
                    Text { text: "Voice"; color: Theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold }
                    Text {
                        objectName: "voiceVolumeText"
                        anchors.right: parent.right
                        text: Chrome.percent(voice.volume)
                        color: voice.loud(voice.volume) ? Theme.warning : Theme.secondary
                        font.pixelSize: 12
                    }
                }
                Slider {
                    objectName: "voiceVolume"
                    Accessible.name: "Voice volume"
                    width: parent.width
                    from: 0; to: 2
                    value: voice.volume
                    focusPolicy: Qt.NoFocus
                    onMoved: section.editor.setVolume(value, true)
                    // The drag ends with one committed step at the volume the edit has now.
                    onPressedChanged: if (!pressed) section.editor.setVolume(voice.volume, false)
                }
            }
        }
        Row {
            objectName: "voicePresets"
            width: parent.width
            spacing: 6
            Repeater {
                model: voice.presets()
                Rectangle {
                    required property var modelData
                    readonly property bool selected: voice.presetSelected(voice.volume, modelData.value)
                    objectName: "voicePreset_" + modelData.label
                    width: (body.width - 24) / 5
                    height: presetText.implicitHeight + 10
                    radius: height / 2
                    color: selected ? Qt.rgba(0.04, 0.52, 1, 0.22) : Qt.rgba(1, 1, 1, 0.06)
                    border.width: 1
                    border.color: selected ? Theme.accent : "transparent"
                    Text {
                        id: presetText
                        anchors.centerIn: parent
                        text: modelData.label
                        font.pixelSize: 11; font.weight: Font.DemiBold
                        color: parent.selected ? Theme.accent : Theme.secondary
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checked: selected
                    Accessible.onPressAction: section.editor.setVolume(modelData.value, false)
                    TapHandler { onTapped: section.editor.setVolume(modelData.value, false) }
                }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Above 100% lifts a quiet microphone."
            color: Theme.secondary; font.pixelSize: 11
        }

        Item { width: 1; height: 6 }

        Column {
            objectName: "voiceIsolationSection"
            visible: voice.offersIsolation
            width: parent.width
            spacing: 8
            ToggleRow {
                objectName: "voiceIsolation"
                width: parent.width
                text: "Voice isolation"
                symbol: "person.wave.2"
                subtitle: "Keeps what you say and takes away clicks, typing and room noise."
                checked: voice.isolation
                onToggled: (on) => voice.setIsolation(on)
            }
            Row {
                objectName: "voiceIsolationProgress"
                visible: section.editor.voiceIsolationProgress !== undefined && section.editor.voiceIsolationProgress !== null
                spacing: 8
                Rectangle {
                    objectName: "voiceIsolationBar"
                    readonly property real value: parent.visible ? Math.max(0, Math.min(1, section.editor.voiceIsolationProgress)) : 0
                    width: 120; height: 4; radius: 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(1, 1, 1, 0.12)
                    Rectangle { width: parent.width * parent.value; height: parent.height; radius: 2; color: Theme.accent }
                }
                Text {
                    text: "Cleaning up your voice\u2026"
                    color: Theme.secondary; font.pixelSize: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                objectName: "voiceIsolationError"
                visible: section.editor.voiceIsolationError !== undefined && section.editor.voiceIsolationError !== null
                width: parent.width
                spacing: 6
                SymbolIcon { symbol: "exclamationmark.triangle"; width: 12; height: 12; color: Theme.warning; y: 1 }
                Text {
                    width: parent.width - 18
                    wrapMode: Text.WordWrap
                    text: parent.visible ? section.editor.voiceIsolationError : ""
                    color: Theme.warning; font.pixelSize: 10
                }
            }
        }
    }
}
