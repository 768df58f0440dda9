import QtQuick
import Tessary.Ui.Desktop
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The camera pane's "Layout" page of a desktop recording: how the camera is placed on the
// edit's desktop style. Every reported style goes to the editor whole.
Flickable {
    id: page
    required property EditorModel editor
    contentHeight: controls.height + 24
    clip: true

    InspectorValues { id: paneValues; editor: page.editor }

    DesktopBubbleControls {
        id: controls
        objectName: "bubbleControls"
        x: 16; y: 12
        width: page.width - 32
        style: paneValues.desktopStyle
        onChanged: (style, editing) => page.editor.setDesktop(style, editing)
    }
}
