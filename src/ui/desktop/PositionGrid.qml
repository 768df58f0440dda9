import QtQuick
import Tessary.Ui.Chrome

// The eight places of the camera bubble around a miniature screen. Pressing a place reports it;
// the host passes the new selection back.
Item {
    id: grid
    property string selection: "bottomRight"
    signal select(string corner)
    width: parent ? parent.width : 260
    height: 128

    readonly property var rows: [
        [["topLeft", "Top left"], ["top", "Top"], ["topRight", "Top right"]],
        [["left", "Left"], null, ["right", "Right"]],
        [["bottomLeft", "Bottom left"], ["bottom", "Bottom"], ["bottomRight", "Bottom right"]]
    ]

    Rectangle {
        anchors.fill: parent
        radius: 10
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.3, 0.26, 0.6, 0.5) }
            GradientStop { position: 1; color: Qt.rgba(0.12, 0.3, 0.6, 0.4) }
        }
    }
    Rectangle {
        x: 54; y: 34; width: parent.width - 108; height: parent.height - 68
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.12)
        SymbolIcon { anchors.centerIn: parent; width: 18; height: 18; symbol: "display"; color: Qt.rgba(1, 1, 1, 0.35) }
    }
    Repeater {
        model: 9
        delegate: Item {
            required property int index
            readonly property var place: grid.rows[Math.floor(index / 3)][index % 3]
            objectName: place ? "place_" + place[0] : ""
            width: 24; height: 24
            x: 14 + (index % 3) * (grid.width - 28 - 24) / 2
            y: 14 + Math.floor(index / 3) * 38
            visible: place !== null
            readonly property bool selected: place !== null && place[0] === grid.selection
            Rectangle {
                anchors.fill: parent; radius: 12
                color: parent.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.12)
                Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: parent.parent.selected ? "white" : Qt.rgba(1, 1, 1, 0.7) }
            }
            Accessible.role: Accessible.Button
            Accessible.name: place ? place[1] : ""
            Accessible.checked: selected
            Accessible.onPressAction: if (place) grid.select(place[0])
            MouseArea { anchors.fill: parent; onClicked: if (parent.place) grid.select(parent.place[0]) }
            HoverTip { text: parent.place ? parent.place[1] : "" }
        }
    }
}
