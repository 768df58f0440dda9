import QtQuick
import Tessary.Ui.Chrome

// A small phone whose screen is filled by the screen or by the camera.
Item {
    id: diagram
    property string target: "screen"
    width: 32; height: 56

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        radius: 3
        color: diagram.target === "screen" ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55) : Qt.rgba(1, 1, 1, 0.22)
        SymbolIcon {
            anchors.centerIn: parent
            width: 11; height: 11
            symbol: diagram.target === "screen" ? "display" : "person.fill"
            color: "white"
        }
    }
}
