import QtQuick
import Tessary.Ui.Studio

// The recording presets menu in the main window's toolbar, on the studio page.
PresetBar {
    objectName: "presetBar"
    page: appStudioPage
}
