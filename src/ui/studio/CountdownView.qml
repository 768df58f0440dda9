import QtQuick
import Tessary.Ui.Chrome

// The 3, 2, 1 before a recording, over the whole canvas; clicks pass through to the panels.
Item {
    id: countdown
    property int number: 0
    enabled: false

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    Glass {
        anchors.centerIn: parent
        width: 170; height: 170; radius: 85
        Text {
            id: digit
            objectName: "countdownNumber"
            anchors.centerIn: parent
            text: countdown.number
            color: "white"
            font.pixelSize: 96; font.bold: true
        }
    }
    onNumberChanged: pop.restart()
    ParallelAnimation {
        id: pop
        NumberAnimation { target: digit; property: "scale"; from: 1.4; to: 1; duration: 400; easing.type: Easing.OutBack }
        NumberAnimation { target: digit; property: "opacity"; from: 0; to: 1; duration: 250 }
    }
}
