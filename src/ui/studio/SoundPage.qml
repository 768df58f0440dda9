import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The microphone (locked while a take is under way) and the computer's own sound.
PageScroll {
    id: soundPage
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property bool idle: page.phase === "idle"

    FormSection {
        title: "Microphone"
        enabled: soundPage.idle
        SelectRow {
            objectName: "noMicrophoneRow"
            width: parent.width
            text: "No Microphone"
            symbol: "mic.slash"
            selected: soundPage.studio && soundPage.studio.microphoneID === ""
            onClicked: soundPage.studio.microphoneID = ""
        }
        Repeater {
            model: soundPage.studio ? soundPage.studio.microphones : []
            SelectRow {
                required property var modelData
                width: parent.width
                text: modelData.name
                symbol: "mic"
                selected: soundPage.studio.microphoneID === modelData.id
                onClicked: soundPage.studio.microphoneID = modelData.id
            }
        }
        Row {
            spacing: 8
            visible: soundPage.studio && soundPage.studio.microphoneID !== ""
            Text { text: "Level"; color: Theme.secondary; font.pixelSize: 11 }
            LevelBars { level: soundPage.studio ? soundPage.studio.meter.level : 0 }
        }
    }
    FormSection {
        ToggleRow {
            objectName: "systemAudioToggle"
            enabled: soundPage.idle
            text: "Record system audio"
            subtitle: "Sound your computer plays is recorded with your voice."
            symbol: "speaker.wave.2.fill"
            checked: soundPage.studio ? soundPage.studio.recordsSystemAudio : false
            onToggled: (on) => soundPage.studio.recordsSystemAudio = on
        }
    }
}
