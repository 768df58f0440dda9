import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome
import Tessary.Ui.Studio
import Tessary.Ui.Editor

// The page that edits one recording: the player framed like its device with the pan surfaces of
// the selected zoom or fullscreen stretch, the export progress over it, the transport bar and the
// timeline. Space plays or pauses anywhere on the page unless a text field has the keyboard.
// The page fades in when it comes on screen; a new recording builds a new page.
Item {
    id: root
    objectName: "editorView"

    required property EditorPage page
    // The studio's page object: the device-frame settings and the view preferences.
    required property StudioPage stagePage

    readonly property EditorModel editor: page.editor
    readonly property bool typing: Window.activeFocusItem !== null
                                   && Window.activeFocusItem.hasOwnProperty("cursorPosition")
    // A control reached with Tab holds the focus: Space presses it instead (a clicked control
    // has no visual focus, so Space still plays after a click).
    readonly property bool tabbedTo: Window.activeFocusItem !== null && Window.activeFocusItem.activeFocusOnTab
                                     && Window.activeFocusItem.visualFocus !== false
    property bool folded: stagePage.preference("timelineFolded", "false") === "true"
    onFoldedChanged: stagePage.setPreference("timelineFolded", folded ? "true" : "false")
    property string pane: stagePage.preference("editorPane", "clip")
    onPaneChanged: { stagePage.setPreference("editorPane", pane); PanePreference.pane = pane }

    // A recording that cannot be played (not a movie, or one without media) shows why, in place
    // of a player and a timeline that would hold nothing.
    readonly property bool playable: editor === null || editor.unplayable === undefined
    property bool shown: false
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 140; easing.type: Easing.OutQuad } }
    Component.onCompleted: shown = true

    Shortcut {
        sequence: "Space"
        enabled: !root.typing && !root.tabbedTo && root.editor !== null && root.playable
        onActivated: root.page.togglePlay()
    }

    StageBackground { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.playable

        Item {
            id: playerArea
            objectName: "playerArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            readonly property size videoSize: root.page.videoSize
            readonly property real aspect: videoSize.width / (videoSize.height <= 1 ? 1 : videoSize.height)

            DeviceStage {
                id: stage
                objectName: "deviceStage"
                anchors.centerIn: parent
                page: root.stagePage
                available: Qt.size(playerArea.width - 56, playerArea.height - 56)
                landscape: playerArea.videoSize.width > playerArea.videoSize.height
                aspect: playerArea.aspect
                plain: root.page.isDesktop

                PlayerSurface {
                    id: surface
                    objectName: "playerSurface"
                    anchors.fill: parent
                    player: root.page.player
                }
                Loader {
                    anchors.fill: parent
                    active: root.page.selectedZoomRegion.selected
                    sourceComponent: ZoomPanOverlay { page: root.page }
                }
                Loader {
                    anchors.fill: parent
                    active: root.page.selectedLayoutRegion.id !== undefined
                    sourceComponent: FullscreenPanOverlay { page: root.page }
                }
                CaptionHandles {
                    anchors.fill: parent
                    editor: root.editor
                }
            }

            // A recording whose file ends before its header says plays and exports only what is
            // there: the user is told why it is shorter than it was.
            Glass {
                objectName: "damagedNotice"
                visible: root.editor !== null && root.editor.sourceDamaged
                anchors.top: parent.top
                anchors.topMargin: 12
                anchors.horizontalCenter: parent.horizontalCenter
                width: damagedText.implicitWidth + 32
                height: damagedText.implicitHeight + 16
                radius: height / 2

                Text {
                    id: damagedText
                    anchors.centerIn: parent
                    text: "This recording is damaged. Only the part that can still be read plays and exports."
                    color: Theme.primary
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }

            // A saved edit that could not be read: the user is told that this is a new edit and
            // where the old file went, until they close the note.
            Glass {
                id: unreadableNotice
                objectName: "unreadableEditNotice"
                property bool dismissed: false
                visible: !dismissed && root.editor !== null && root.editor.unreadableEdit !== undefined
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 48, unreadableText.implicitWidth + closeUnreadable.implicitWidth + 48)
                height: Math.max(unreadableText.implicitHeight, closeUnreadable.implicitHeight) + 24
                radius: 14

                Text {
                    id: unreadableText
                    anchors.left: parent.left
                    anchors.right: closeUnreadable.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 16
                    anchors.rightMargin: 12
                    text: unreadableNotice.visible ? root.editor.unreadableEdit : ""
                    color: Theme.primary
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
                Button {
                    id: closeUnreadable
                    objectName: "closeUnreadableEditNotice"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "OK"
                    onClicked: unreadableNotice.dismissed = true
                }
            }

            ExportProgressView {
                anchors.fill: parent
                visible: root.editor !== null && root.editor.exportProgress !== undefined
                progress: visible ? root.editor.exportProgress : 0
            }
        }

        TransportBar {
            Layout.fillWidth: true
            page: root.page
            view: root
        }

        EditTimeline {
            id: timeline
            objectName: "timeline"
            Layout.fillWidth: true
            page: root.page
            view: root
        }
    }

    Glass {
        objectName: "unplayableNotice"
        visible: !root.playable
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, unplayableText.implicitWidth + 48)
        height: unplayableText.implicitHeight + 32
        radius: 16

        Text {
            id: unplayableText
            anchors.fill: parent
            anchors.margins: 16
            text: root.playable ? "" : root.editor.unplayable
            color: Theme.primary
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
