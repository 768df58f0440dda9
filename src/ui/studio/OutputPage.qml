import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// Frame rate, quality, codec and countdown (fixed while a take is under way), the stage's
// preview aids, and the resolution.
PageScroll {
    id: outputPage
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property bool idle: page.phase === "idle"

    FormSection {
        title: "Frame rate"
        enabled: outputPage.idle
        Row {
            width: parent.width; spacing: 8
            Repeater {
                model: [[30, "30 fps", "Standard"], [60, "60 fps", "Smoother motion"]]
                OptionTile {
                    required property var modelData
                    objectName: "fps" + modelData[0]
                    width: (parent.width - 8) / 2
                    title: modelData[1]; detail: modelData[2]; artText: String(modelData[0])
                    selected: outputPage.studio && outputPage.studio.fps === modelData[0]
                    onClicked: outputPage.studio.fps = modelData[0]
                }
            }
        }
    }
    FormSection {
        title: "Quality"
        enabled: outputPage.idle
        Row {
            width: parent.width; spacing: 8
            Repeater {
                model: [["Standard", "circle.lefthalf.filled"], ["High", "sparkle"], ["Maximum", "sparkles"]]
                OptionTile {
                    required property var modelData
                    required property int index
                    width: (parent.width - 16) / 3
                    title: modelData[0]; symbol: modelData[1]
                    selected: outputPage.page.quality === index
                    onClicked: outputPage.page.setQuality(index)
                }
            }
        }
        Row {
            width: parent.width; spacing: 8
            Repeater {
                model: [["H.264", "Most compatible", "checkmark.seal"], ["HEVC", "Smaller files", "archivebox"]]
                OptionTile {
                    required property var modelData
                    required property int index
                    width: (parent.width - 8) / 2
                    boxHeight: 40
                    title: modelData[0]; detail: modelData[1]; symbol: modelData[2]
                    selected: outputPage.page.codec === index
                    onClicked: outputPage.page.setCodec(index)
                }
            }
        }
    }
    FormSection {
        enabled: outputPage.idle
        ToggleRow {
            text: "Countdown before recording"; symbol: "timer"
            checked: outputPage.studio ? outputPage.studio.countdownEnabled : true
            onToggled: (on) => outputPage.studio.countdownEnabled = on
        }
    }
    FormSection {
        title: "Preview"
        ToggleRow {
            objectName: "deviceFrameToggle"
            text: "Device frame"; symbol: "iphone"
            checked: outputPage.studio ? outputPage.studio.showDeviceFrame : true
            onToggled: (on) => outputPage.studio.showDeviceFrame = on
        }
        ToggleRow {
            visible: !outputPage.page.landscape
            text: "App overlay"; symbol: "text.below.photo"
            subtitle: "Shows where buttons and captions will cover your video. Never recorded."
            checked: outputPage.studio ? outputPage.studio.showPlatformOverlay : false
            onToggled: (on) => outputPage.studio.showPlatformOverlay = on
        }
    }
    FormSection {
        Item {
            width: parent.width; height: 20
            Text { text: "Resolution"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                text: outputPage.page.landscape ? "1920 \u00D7 1080 \u00B7 16:9" : "1080 \u00D7 1920 \u00B7 9:16"
                color: Theme.secondary; font.pixelSize: 12
            }
        }
    }
}
