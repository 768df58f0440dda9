import QtQuick
import Tessary.Ui.Studio

// Five bars that light with the microphone's level: green, green, green, yellow, red.
Row {
    id: bars
    property real level: 0
    readonly property int lit: StageGeometry.litBars(level)
    spacing: 2
    Repeater {
        model: 5
        Rectangle {
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            width: 3; height: 6 + 2.5 * index; radius: 1.5
            color: index < bars.lit ? (index < 3 ? "#30D158" : index === 3 ? "#FFD60A" : "#FF453A")
                                    : Qt.rgba(1, 1, 1, 0.18)
            Behavior on color { ColorAnimation { duration: 80 } }
        }
    }
}
