import QtQuick
import Tessary.Ui.Chrome

// One choice of a list: the owner's content (default: a symbol and a text) with a checkmark
// when selected.
Item {
    id: row
    property string text
    property string symbol
    property bool selected: false
    default property alias content: slot.data
    signal clicked()
    implicitHeight: Math.max(label.implicitHeight, slot.childrenRect.height) + 14
    implicitWidth: 200

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.selected ? Qt.rgba(0.04, 0.52, 1, 0.16) : hover.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
        border.width: 1
        border.color: row.selected ? Qt.rgba(0.04, 0.52, 1, 0.6) : "transparent"
    }
    Row {
        id: label
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: slot.children.length === 0
        SymbolIcon { visible: row.symbol !== ""; symbol: row.symbol; width: 14; height: 14; color: Theme.secondary; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: row.text; color: Theme.primary; font.pixelSize: 12
            elide: Text.ElideRight; width: Math.min(implicitWidth, row.width - 60)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Item { id: slot; x: 10; y: 7; width: parent.width - 44; height: parent.height - 14 }
    SymbolIcon {
        anchors.right: parent.right; anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 11; height: 11
        symbol: "checkmark"
        color: Theme.accent
        opacity: row.selected ? 1 : 0
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.Button
    Accessible.name: row.text
    Accessible.checked: row.selected
    Accessible.onPressAction: row.clicked()
    TapHandler { onTapped: row.clicked() }
}
