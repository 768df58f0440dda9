import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The background pane's "Privacy" page: blurring sensitive text and faces found on the
// recorded screen, and the progress of the one scan that finds both. Each switch is one
// undoable change of the edit's desktop style; the editor starts the scan when it needs one.
Flickable {
    id: page
    required property EditorModel editor
    contentHeight: body.height + 24
    clip: true

    InspectorValues { id: paneValues; editor: page.editor }

    Column {
        id: body
        x: 16; y: 12
        width: page.width - 32
        spacing: 6
        FormSection {
            objectName: "privacySection"
            title: "Privacy"
            ToggleRow {
                objectName: "hideSensitive"
                text: "Hide sensitive data"
                symbol: "lock.fill"
                subtitle: "Covers emails, phone numbers, card numbers and keys shown in the recording."
                checked: paneValues.desktopStyle.hideSensitive === true
                onToggled: (on) => paneValues.setDesktopField("hideSensitive", on, false)
            }
            ToggleRow {
                objectName: "hideFaces"
                text: "Hide faces"
                symbol: "face.dashed"
                subtitle: "Blurs people's faces shown on the screen, like avatars and video calls."
                checked: paneValues.desktopStyle.hideFaces === true
                onToggled: (on) => paneValues.setDesktopField("hideFaces", on, false)
            }
            Column {
                objectName: "privacyProgress"
                visible: paneValues.privacyProgress !== ""
                width: parent.width
                spacing: 4
                Text {
                    objectName: "privacyProgressText"
                    text: paneValues.privacyProgress
                    color: Theme.secondary; font.pixelSize: 11
                }
                ProgressBar { width: parent.width; from: 0; to: 1; value: paneValues.privacyFraction }
            }
        }
        Text {
            x: 4
            width: parent.width - 8
            wrapMode: Text.WordWrap
            text: "Found on this computer, once per recording. Your camera isn't affected."
            color: Theme.secondary; font.pixelSize: 11
        }
    }
}
