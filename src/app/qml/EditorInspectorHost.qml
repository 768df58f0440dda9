import QtQuick
import Tessary.Ui.Inspector

// The editor inspector in the main window's inspector column, on the open editor.
Loader {
    active: appEditor.editor !== null
    sourceComponent: EditorInspectorView { editor: appEditor.editor }
}
