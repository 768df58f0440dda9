import QtQuick
import Tessary.Ui.Editor

// The editor page in the main window, over the editor the application's editor host has open.
// Another recording builds a fresh page, so no view state carries over from the last one.
Item {
    id: host
    readonly property EditorModel editor: appEditor ? appEditor.editor : null
    onEditorChanged: {
        loader.active = false
        loader.active = editor !== null
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: host.editor !== null
        sourceComponent: EditorView {
            page: EditorPage { editor: host.editor; undoStack: appEditor.undoStack }
            stagePage: appStudioPage
        }
    }
}
