import QtQuick
import Tessary.Ui.Studio

// The studio page in the main window, over the application's page and preview objects.
StageView {
    page: appStudioPage
    preview: appPreviewSource
}
