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
    property bool offered: true
    property string tip: DesktopRules.tileTip(title, selected)
    signal clicked()
    width: 66; height: 54

    readonly property color foreground: selected ? "white" : hover.hovered && offered ? Theme.primary : Theme.secondary

    opacity: offered ? 1 : 0.45
    BarHover { hovering: hover.hovered && !tile.selected && tile.offered }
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
    Accessible.description: tile.tip
    Accessible.checked: tile.selected
    Accessible.onPressAction: if (tile.offered) tile.clicked()
    TapHandler { onTapped: if (tile.offered) tile.clicked() }
    HoverTip { text: tile.tip }
}
