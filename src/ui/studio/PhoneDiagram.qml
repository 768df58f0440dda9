import QtQuick
import Tessary.Ui.Chrome

// A little phone: where screen and camera sit on the vertical canvas and how much height the
// screen takes (`split`, its share of 50 px of blocks).
Item {
    id: phone
    property bool screenOnTop: true
    property real split: 0.5
    implicitWidth: 34; implicitHeight: 58
    width: 34; height: 58

    Rectangle { anchors.fill: parent; radius: 6; color: Qt.rgba(1, 1, 1, 0.12) }
    Column {
        x: 3; y: 3
        width: parent.width - 6
        spacing: 1.5
        Rectangle {
            id: screenBlock
            objectName: "screenBlock"
            visible: phone.screenOnTop
            width: parent.width; height: phone.split * 50
            radius: 3; color: Qt.rgba(0.04, 0.52, 1, 0.55)
            SymbolIcon { anchors.centerIn: parent; width: 8; height: 8; symbol: "display"; color: "white" }
        }
        Rectangle {
            objectName: "cameraBlock"
            width: parent.width; height: phone.height - 2 * 3 - 1.5 - phone.split * 50
            radius: 3; color: Qt.rgba(1, 1, 1, 0.22)
            SymbolIcon { anchors.centerIn: parent; width: 9; height: 9; symbol: "person.fill"; color: Qt.rgba(1, 1, 1, 0.8) }
        }
        Rectangle {
            visible: !phone.screenOnTop
            width: parent.width; height: phone.split * 50
            radius: 3; color: Qt.rgba(0.04, 0.52, 1, 0.55)
            SymbolIcon { anchors.centerIn: parent; width: 8; height: 8; symbol: "display"; color: "white" }
        }
    }
    Rectangle { anchors.fill: parent; radius: 6; color: "transparent"; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.35) }
}
