import QtQuick
import QtQuick.Layouts
import Tessary.Ui.Chrome
import Tessary.Ui.Studio
import Tessary.Ui.Editor

// The device-frame toggles of the player, shown only when the player draws a device: a vertical
// picture (phone frame and app overlay), or a 16:9 picture of a recording that is not a desktop
// recording (monitor frame).
RowLayout {
    id: root
    required property EditorPage page
    required property StudioPage stagePage
    readonly property var studio: stagePage.studio
    readonly property size videoSize: page.videoSize
    readonly property real aspect: videoSize.width / (videoSize.height <= 1 ? 1 : videoSize.height)
    readonly property bool vertical: Math.abs(aspect - 0.5625) <= 0.02
    readonly property bool frameOn: studio ? studio.showDeviceFrame : true
    readonly property bool overlayOn: studio ? studio.showPlatformOverlay : false

    visible: vertical || (!page.isDesktop && Math.abs(aspect - 16 / 9) <= 0.02)
    spacing: 2

    Rectangle { width: 1; height: 18; color: Theme.separator; Layout.leftMargin: 6; Layout.rightMargin: 6 }
    ToolButton {
        objectName: "deviceFrameToggle"
        implicitWidth: 32; symbolSize: 14
        symbol: root.vertical ? "iphone" : "display"
        symbolColor: root.frameOn ? Theme.accent : Theme.secondary
        tip: (root.vertical ? "Phone frame" : "Monitor frame") + ": " + (root.frameOn ? "On" : "Off")
        onClicked: if (root.studio) root.studio.showDeviceFrame = !root.studio.showDeviceFrame
    }
    ToolButton {
        visible: root.vertical
        implicitWidth: 32; symbolSize: 14
        symbol: "text.below.photo"
        symbolColor: root.overlayOn ? Theme.accent : Theme.secondary
        tip: "App overlay: " + (root.overlayOn ? "On" : "Off")
        onClicked: if (root.studio) root.studio.showPlatformOverlay = !root.studio.showPlatformOverlay
    }
}
