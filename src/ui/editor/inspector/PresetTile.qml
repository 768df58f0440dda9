import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// A caption style in the styles grid: its own look on the sample card, framed in the accent
// colour when chosen, growing a little under the pointer; its description as the hover tip.
Item {
    id: tile
    required property var preset
    property bool selected: false
    signal picked()
    objectName: "preset_" + preset.raw
    implicitHeight: card.height + 5 + title.implicitHeight

    Item {
        id: card
        width: tile.width
        height: 58
        scale: hover.hovered ? 1.03 : 1
        Behavior on scale { SpringAnimation { spring: 6; damping: 0.6 } }
        CaptionPreviewCard { anchors.fill: parent; radius: 10; preset: tile.preset.raw }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: tile.selected ? 2 : 1
            border.color: tile.selected ? Theme.accent : Qt.rgba(1, 1, 1, hover.hovered ? 0.25 : 0.08)
        }
    }
    Text {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        y: card.height + 5
        text: tile.preset.title
        color: tile.selected ? Theme.primary : Theme.secondary
        font.pixelSize: 11
        font.weight: tile.selected ? Font.DemiBold : Font.Medium
    }
    HoverHandler { id: hover }
    MouseArea { anchors.fill: parent; onClicked: tile.picked() }
    HoverTip { text: tile.preset.detail }
    Accessible.role: Accessible.Button
    Accessible.name: preset.title
    Accessible.checked: selected
}
