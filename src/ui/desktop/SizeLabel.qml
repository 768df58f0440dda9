import QtQuick
import Tessary.Ui.Desktop

// The size of an area ("640 × 360") on a dark capsule centred 16 above it, never above y = 14.
Rectangle {
    id: label
    property rect area
    readonly property point centre: DesktopRules.labelPoint(area)
    width: text.implicitWidth + 16; height: text.implicitHeight + 6
    x: centre.x - width / 2; y: centre.y - height / 2
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.65)
    Text {
        id: text
        objectName: "sizeText"
        anchors.centerIn: parent
        text: DesktopRules.sizeText(label.area.width, label.area.height)
        color: "white"
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
