import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The export dialog: format, resolution, frame rate, the format's quality, profile or GIF
// options, and file or clipboard; the output size, the edited length and the size estimate.
// Every choice is stored at once; Export hands the choices to the studio, which closes the sheet
// and runs the export. Return presses Export, Esc presses Cancel.
Popup {
    id: root
    objectName: "exportSheet"
    required property ExportSheetModel sheet
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 520
    padding: 28
    onOpened: sheet.settle()

    background: Rectangle {
        radius: 12
        color: Theme.window
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    Shortcut { sequences: ["Return", "Enter"]; enabled: root.opened && root.sheet.exportEnabled; onActivated: root.sheet.exportNow() }
    Shortcut { sequence: "Esc"; enabled: root.opened; onActivated: root.sheet.cancel() }

    component RowLabel: Text {
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        color: Theme.secondary
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    component Hint: Text {
        Layout.maximumWidth: 330
        wrapMode: Text.WordWrap
        color: Theme.secondary
        font.pixelSize: 11
    }

    contentItem: ColumnLayout {
        spacing: 0

        ColumnLayout {
            spacing: 3
            Text { text: "Export"; color: Theme.primary; font.pixelSize: 20; font.weight: Font.DemiBold }
            Text {
                objectName: "exportSummary"
                text: root.sheet.summary
                color: Theme.secondary
                font.pixelSize: 12
            }
        }
        Item { height: 22 }

        GridLayout {
            columns: 2
            columnSpacing: 18
            rowSpacing: 16

            RowLabel { text: "Format" }
            Segmented {
                objectName: "formatPicker"
                values: ["mp4", "proRes", "gif"]
                titles: ["MP4", "ProRes", "GIF"]
                current: root.sheet.format
                onPicked: (v) => root.sheet.set("format", v)
            }

            RowLabel { text: "Resolution" }
            RowLayout {
                spacing: 10
                Segmented {
                    objectName: "resolutionPicker"
                    values: root.sheet.resolutions.map(r => r.value)
                    titles: root.sheet.resolutions.map(r => r.title)
                    current: root.sheet.resolution
                    onPicked: (v) => root.sheet.set("resolution", v)
                }
                Text {
                    objectName: "outputSize"
                    text: root.sheet.sizeText
                    color: Theme.secondary
                    font.pixelSize: 11
                }
            }

            RowLabel { text: "Frame rate" }
            RowLayout {
                spacing: 10
                Segmented {
                    objectName: "fpsPicker"
                    values: root.sheet.frameRates
                    titles: root.sheet.frameRates.map(f => f + " fps")
                    current: root.sheet.fps
                    onPicked: (v) => root.sheet.set("fps", v)
                }
                Text {
                    visible: root.sheet.fpsNote !== ""
                    text: root.sheet.fpsNote
                    color: Theme.secondary
                    font.pixelSize: 11
                }
            }

            RowLabel { text: root.sheet.format === "proRes" ? "Profile" : "Quality" }
            ColumnLayout {
                spacing: root.sheet.format === "gif" ? 12 : 7
                Segmented {
                    visible: root.sheet.format === "mp4"
                    values: ["studio", "social", "web"]
                    titles: ["Studio", "Social Media", "Web"]
                    current: root.sheet.quality
                    onPicked: (v) => root.sheet.set("quality", v)
                }
                Segmented {
                    visible: root.sheet.format === "proRes"
                    values: ["lt", "standard", "hq", "full"]
                    titles: ["422 LT", "422", "422 HQ", "4444"]
                    current: root.sheet.proRes
                    onPicked: (v) => root.sheet.set("proRes", v)
                }
                Hint { visible: root.sheet.format !== "gif"; text: root.sheet.qualityHint }
                Switch {
                    id: highQuality
                    objectName: "gifHighQuality"
                    visible: root.sheet.format === "gif"
                    checked: root.sheet.gifHighQuality
                    onToggled: root.sheet.set("gifHighQuality", checked)
                    // With a text the style puts the switch at the leading edge, not over the
                    // labels; the labels start after it.
                    text: "High quality"
                    contentItem: Column {
                        leftPadding: highQuality.indicator.width + highQuality.spacing
                        Text { objectName: "gifHighQualityTitle"; text: highQuality.text; color: Theme.primary; font.pixelSize: 13 }
                        Hint { width: 280; text: "More colors and finer detail in every frame, for a larger file." }
                    }
                }
                Switch {
                    id: playOnce
                    objectName: "gifPlayOnce"
                    visible: root.sheet.format === "gif"
                    checked: !root.sheet.gifLoops
                    onToggled: root.sheet.set("gifLoops", !checked)
                    // With a text the style puts the switch at the leading edge, not over the
                    // labels; the labels start after it.
                    text: "Play once"
                    contentItem: Column {
                        leftPadding: playOnce.indicator.width + playOnce.spacing
                        Text { objectName: "gifPlayOnceTitle"; text: playOnce.text; color: Theme.primary; font.pixelSize: 13 }
                        Hint { width: 280; text: "The GIF stops on its last frame instead of starting over." }
                    }
                }
            }
        }

        Item { height: 22 }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
        Item { height: 22 }

        RowLayout {
            spacing: 12
            Segmented {
                objectName: "destinationPicker"
                values: ["file", "clipboard"]
                titles: ["File", "Clipboard"]
                current: root.sheet.destination
                onPicked: (v) => root.sheet.set("destination", v)
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelExport"
                text: "Cancel"
                onClicked: root.sheet.cancel()
            }
            Button {
                objectName: "exportButton"
                text: root.sheet.exportTitle
                highlighted: true
                enabled: root.sheet.exportEnabled
                onClicked: root.sheet.exportNow()
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 12
            horizontalAlignment: Text.AlignRight
            text: root.sheet.formatNote
            color: Theme.secondary
            font.pixelSize: 11
        }
    }
}
