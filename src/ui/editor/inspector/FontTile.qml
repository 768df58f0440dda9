import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// A caption font in the fonts grid: a sample in the font (upper or mixed case as the captions
// are) over the font's title, marked in the accent colour when chosen.
Item {
    id: tile
    required property var font
    required property CaptionControls controls
    property bool uppercase: true
    property bool selected: false
    signal picked()
    objectName: "font_" + font.id
    implicitHeight: column.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(1, 1, 1, tile.selected ? 0.12 : hover.hovered ? 0.08 : 0.04)
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)
    }
    Column {
        id: column
        x: 6; y: 8
        width: tile.width - 12
        spacing: 4
        Text {
            width: parent.width
            height: 34
            text: tile.uppercase ? "ABCDEFG" : "Abcdefg"
            font: tile.controls.tileFont(tile.font.id)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "white"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tile.font.title
            color: Theme.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    HoverHandler { id: hover }
    MouseArea { anchors.fill: parent; onClicked: tile.picked() }
    Accessible.role: Accessible.Button
    Accessible.name: font.title
    Accessible.checked: selected
}
