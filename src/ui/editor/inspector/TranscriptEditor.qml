import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The transcript as running text: words laid out in C++ at this width, the word under the
// playhead highlighted, words already spoken drawn stronger. Clicking a word moves the playhead
// there and opens it as a field: Return saves, Escape drops, leaving the field saves, an emptied
// word is deleted. The word items live as long as their words; playback only restyles them.
Item {
    id: root
    objectName: "transcriptEditor"
    required property EditorModel editor
    property real fontSize: 16
    readonly property TranscriptWords words: flow
    implicitHeight: flow.contentHeight + 8
    height: implicitHeight

    TranscriptWords {
        id: flow
        editor: root.editor
        fontSize: root.fontSize
        width: Math.max(1, root.width)
    }

    Repeater {
        model: flow
        delegate: Item {
            id: word
            required property int index
            required property string wordId
            required property string text
            required property real px
            required property real py
            required property real w
            required property real h
            required property bool reached
            required property bool current
            required property bool editing
            objectName: "word_" + index
            x: px
            y: py + 4
            width: w
            height: h

            Rectangle {
                anchors.fill: parent
                radius: 5
                visible: !word.editing
                color: word.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35) : "transparent"
            }
            Text {
                visible: !word.editing
                anchors.centerIn: parent
                text: word.text
                font: flow.font
                color: word.reached ? Theme.primary : Theme.secondary
            }
            MouseArea {
                Accessible.role: Accessible.Button
                Accessible.name: word.text
                Accessible.onPressAction: flow.click(word.index)
                anchors.fill: parent
                enabled: !word.editing
                cursorShape: Qt.PointingHandCursor
                onClicked: flow.click(word.index)
            }
            Loader {
                anchors.fill: parent
                active: word.editing
                sourceComponent: TextField {
                    objectName: "wordField"
                    text: flow.draft
                    font: flow.font
                    color: Theme.primary
                    leftPadding: 5; rightPadding: 5; topPadding: 3; bottomPadding: 3
                    background: Rectangle {
                        radius: 5
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
                        border.width: 1.5
                        border.color: Theme.accent
                    }
                    Component.onCompleted: { forceActiveFocus(); selectAll() }
                    onTextEdited: flow.draft = text
                    onAccepted: flow.commit()
                    Keys.onEscapePressed: flow.cancel()
                    onActiveFocusChanged: if (!activeFocus) flow.commit()
                }
            }
        }
    }
}
