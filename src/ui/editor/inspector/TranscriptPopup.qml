import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The transcript pop-up: a play button, the hint and the transcript editor, scrolling when the
// transcript is long. Always 460 x 440 points.
Popup {
    id: popup
    objectName: "transcriptPopup"
    required property EditorModel editor
    width: 460
    height: 440
    padding: 18
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 12; color: Theme.control; border.color: Qt.rgba(1, 1, 1, 0.12) }

    contentItem: Column {
        spacing: 10
        Item {
            width: parent.width
            height: play.height
            Text { text: "Transcript"; color: Theme.primary; font.pixelSize: 14; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
            Rectangle {
                id: play
                objectName: "transcriptPlay"
                anchors.right: parent.right
                width: 32; height: 26; radius: 6
                color: playHover.hovered ? Theme.controlHover : Qt.rgba(1, 1, 1, 0.08)
                readonly property bool playing: popup.editor !== null && popup.editor.isPlaying
                SymbolIcon { anchors.centerIn: parent; width: 13; height: 13; color: Theme.primary; symbol: play.playing ? "pause.fill" : "play.fill" }
                HoverHandler { id: playHover }
                Accessible.role: Accessible.Button
                Accessible.name: play.playing ? "Pause" : "Play"
                Accessible.onPressAction: popup.editor.togglePlay()
                TapHandler { onTapped: popup.editor.togglePlay() }
                HoverTip { text: play.playing ? "Pause" : "Play" }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Click a word to jump there and fix it. Return saves; clear a word to remove it."
            color: Theme.secondary
            font.pixelSize: Theme.captionSize + 1
        }
        ScrollView {
            id: scroll
            width: parent.width
            height: parent.height - y
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            contentWidth: availableWidth
            TranscriptEditor {
                width: scroll.availableWidth - 6
                editor: popup.editor
                fontSize: 16
            }
        }
    }
}
