import QtQuick
import Tessary.Ui.Chrome

// The artwork of a camera layout tile: a miniature screen with the camera as a bubble, a half
// or a cut-out figure.
Item {
    id: diagram
    property string layout: "overlay"
    width: 62; height: 40

    Rectangle {
        anchors.fill: parent
        radius: 5
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Qt.rgba(0.36, 0.3, 0.7, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.18, 0.2, 0.45, 1) }
        }
    }
    Rectangle {  // the screen
        visible: diagram.layout !== "split"
        x: 7; y: 7; width: parent.width - 14; height: parent.height - 14
        radius: 3
        color: "white"
        SymbolIcon { anchors.centerIn: parent; width: 9; height: 9; symbol: "display"; color: Qt.rgba(0, 0, 0, 0.7) }
    }
    Rectangle {  // the bubble
        visible: diagram.layout === "overlay"
        width: 16; height: 14; radius: 4
        x: parent.width - width - 4; y: parent.height - height - 4
        color: Qt.rgba(0.15, 0.15, 0.15, 1)
        SymbolIcon { anchors.centerIn: parent; width: 8; height: 8; symbol: "person"; color: "white" }
    }
    Row {  // the split
        visible: diagram.layout === "split"
        anchors.fill: parent
        Rectangle {
            width: parent.width - 18; height: parent.height; color: "white"; radius: 0
            SymbolIcon { anchors.centerIn: parent; width: 9; height: 9; symbol: "display"; color: Qt.rgba(0, 0, 0, 0.7) }
        }
        Rectangle {
            width: 18; height: parent.height; color: Qt.rgba(0.12, 0.12, 0.12, 1)
            SymbolIcon { anchors.centerIn: parent; width: 8; height: 8; symbol: "person"; color: "white" }
        }
    }
    SymbolIcon {  // the cut-out figure
        visible: diagram.layout === "cutout"
        width: 18; height: 18
        x: parent.width - width - 3; y: parent.height - height
        symbol: "person.fill"
        color: "white"
    }
}
