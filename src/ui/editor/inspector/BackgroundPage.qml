import QtQuick
import Tessary.Ui.Desktop
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The background pane's "Wallpaper" and "Frame" pages: the desktop controls for what lies
// behind the recorded screen, or for how the screen sits on it, over the edit's desktop style.
// Every reported style goes to the editor whole, with its still-dragging flag.
Flickable {
    id: page
    required property EditorModel editor
    property string part: "backdrop"
    contentHeight: controls.height + 24
    clip: true

    InspectorValues { id: paneValues; editor: page.editor }

    DesktopBackgroundControls {
        id: controls
        objectName: "backgroundControls"
        x: 16; y: 12
        width: page.width - 32
        part: page.part
        style: paneValues.desktopStyle
        collection: paneValues.wallpaperCollection
        onCollectionChosen: (c) => paneValues.wallpaperCollection = c
        onChanged: (style, editing) => page.editor.setDesktop(style, editing)
    }
}
