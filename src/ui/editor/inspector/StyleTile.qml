import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// One pointer style of the cursor pane's grid: the style's arrow as the edit draws it on a
// 44-point rounded square, highlighted when it is the style in use.
Item {
    id: tile
    required property string style
    required property string title
    property bool selected: false
    signal clicked()
    objectName: "cursorStyle_" + style
    width: 44; height: 44
    Accessible.role: Accessible.Button
    Accessible.name: title + " cursor"

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: tile.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                             : Qt.rgba(1, 1, 1, hover.hovered ? 0.1 : 0.05)
        border.width: tile.selected ? 1.5 : 1
        border.color: tile.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.08)
    }
    CursorStyleImage {
        anchors.centerIn: parent
        width: 38; height: 28
        style: tile.style
    }
    HoverHandler { id: hover }
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.clicked()
    TapHandler { onTapped: tile.clicked() }
    HoverTip { text: tile.title }
}
