import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The camera pane's look: the look picker on the edit's camera look, with a still of the
// recording's camera for its thumbnails.
Flickable {
    id: section
    required property EditorModel editor
    required property EditorInspector shell
    contentHeight: body.height + 24
    clip: true

    Column {
        id: body
        x: 16; y: 12
        width: section.width - 32
        spacing: 10
        Text {
            objectName: "lookHeader"
            text: "Look \u00B7 " + section.shell.lookTitle
            color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold
        }
        LookPicker {
            objectName: "editorLookPicker"
            width: parent.width
            look: section.shell.look
            picture: section.editor.lookPicture
            store: section.shell.store
            onChanged: (look, editing) => section.editor.setLook(look, editing)
        }
        Text {
            visible: !section.shell.hasCameraTrack
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Older recording: the look covers the whole video."
            color: Theme.secondary; font.pixelSize: 11
        }
    }
}
