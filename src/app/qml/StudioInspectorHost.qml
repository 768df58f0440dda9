import QtQuick
import Tessary.Ui.Studio

// The studio inspector in the main window's inspector column.
InspectorView {
    page: appStudioPage
}
