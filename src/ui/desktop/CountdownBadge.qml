import QtQuick
import Tessary.Ui.Chrome

// The big 3, 2, 1 in a glass circle in the middle of the recorded display.
Item {
    id: badge
    objectName: "countdownBadge"
    property bool masked: false
    property int number: 3
    readonly property var maskRects: [Qt.rect(width / 2 - 85, height / 2 - 85, 170, 170)]

    Item {
        anchors.centerIn: parent
        width: 170; height: 170
        Glass { anchors.fill: parent; radius: 85 }
        Text {
            objectName: "countdownNumber"
            anchors.centerIn: parent
            text: badge.number
            color: "white"
            font.pixelSize: 96
            font.weight: Font.Bold
        }
    }
}
