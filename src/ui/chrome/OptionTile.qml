import QtQuick
import Tessary.Ui.Chrome

// A selectable card: an artwork box (a symbol, a short text or the owner's picture) over a
// title and an optional detail line. The owner decides what is selected.
Item {
    id: tile
    property string title
    property string detail
    property string symbol
    property string artText
    property bool selected: false
    property real boxHeight: 44
    property alias art: artSlot.data
    signal clicked()
    implicitWidth: 80
    implicitHeight: boxHeight + 6 + titleText.implicitHeight + (detail !== "" ? detailText.implicitHeight : 0)
    opacity: enabled ? 1 : 0.4

    Rectangle {
        id: box
        width: parent.width; height: tile.boxHeight
        radius: 10
        color: tile.selected ? Qt.rgba(0.04, 0.52, 1, 0.16) : Qt.rgba(1, 1, 1, hover.hovered ? 0.09 : 0.05)
        border.width: tile.selected ? 1.5 : 1
        border.color: tile.selected ? Theme.accent : Qt.rgba(1, 1, 1, hover.hovered ? 0.16 : 0.08)
        scale: hover.hovered ? 1.03 : 1
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        clip: true
        Item { id: artSlot; anchors.fill: parent }
        SymbolIcon {
            visible: tile.symbol !== ""
            anchors.centerIn: parent
            width: 20; height: 20
            symbol: tile.symbol
            color: tile.selected ? Theme.accent : Theme.primary
        }
        Text {
            visible: tile.artText !== ""
            anchors.centerIn: parent
            text: tile.artText
            color: tile.selected ? Theme.accent : Theme.primary
            font.pixelSize: 18; font.bold: true
        }
    }
    Text {
        id: titleText
        y: tile.boxHeight + 6
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: tile.title
        color: tile.selected ? Theme.primary : Theme.secondary
        font.pixelSize: 11; font.weight: tile.selected ? Font.DemiBold : Font.Medium
    }
    Text {
        id: detailText
        visible: tile.detail !== ""
        anchors.top: titleText.bottom
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: tile.detail
        color: Theme.tertiary
        font.pixelSize: 10
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.Button
    Accessible.name: tile.title
    Accessible.description: tile.detail
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.clicked()
    TapHandler { onTapped: tile.clicked() }
}
