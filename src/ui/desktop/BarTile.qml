import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// A pick tile of the recorder bar: a large symbol over a short title, selected while its pick
// is the launcher's.
Item {
    id: tile
    property string title
    property string symbol
    property bool selected: false
    signal clicked()
    width: 66; height: 54

    readonly property color foreground: selected ? "white" : hover.hovered ? Theme.primary : Theme.secondary

    BarHover { hovering: hover.hovered && !tile.selected }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, tile.selected ? 0.55 : 0)
        border.width: tile.selected ? 0.5 : 0
        border.color: Qt.rgba(1, 1, 1, 0.25)
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }
    Column {
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 19; height: 19
            symbol: tile.symbol
            color: tile.foreground
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.title
            color: tile.foreground
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.Button
    Accessible.name: tile.title
    Accessible.description: DesktopRules.tileTip(tile.title, tile.selected)
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.clicked()
    TapHandler { onTapped: tile.clicked() }
    HoverTip { text: DesktopRules.tileTip(tile.title, tile.selected) }
}
