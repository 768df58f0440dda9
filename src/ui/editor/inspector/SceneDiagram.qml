import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// The 46 × 28 miniature of a layout region's arrangement: the frame, then the screen and
// camera cards in drawing order.
Item {
    id: diagram
    property string kind
    property bool cameraFirst: false
    required property SceneSectionModel rules
    width: 46; height: 28

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0.95, 0.95, 0.97, 0.35)
    }
    Repeater {
        model: diagram.rules.diagram(diagram.kind, diagram.cameraFirst)
        Rectangle {
            required property var modelData
            x: modelData.x; y: modelData.y
            width: modelData.width; height: modelData.height
            radius: modelData.radius
            color: modelData.camera ? Theme.accent : Qt.rgba(0.95, 0.95, 0.97, 0.55)
            antialiasing: true
            transform: Rotation {
                origin.x: modelData.width / 2; origin.y: modelData.height / 2
                axis { x: -0.35; y: 1; z: 0.1 }
                angle: modelData.turned ? -38 : 0
            }
            SymbolIcon {
                visible: modelData.person
                // Centred in the whole miniature.
                x: diagram.width / 2 - width / 2 - modelData.x
                y: diagram.height / 2 - height / 2 - modelData.y
                width: 11; height: 11
                symbol: "person.fill"
                color: Qt.rgba(1, 1, 1, 0.9)
            }
        }
    }
}
