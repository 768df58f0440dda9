import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// A form row with a symbol, a label, an optional subtitle and a switch.
Item {
    id: row
    property string text
    property string symbol
    property string subtitle
    property bool checked: false
    signal toggled(bool on)
    width: parent ? parent.width : 260
    implicitHeight: Math.max(label.implicitHeight, toggle.implicitHeight) + 6
    opacity: enabled ? 1 : 0.4

    Row {
        id: label
        width: parent.width - toggle.width - 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolIcon { visible: row.symbol !== ""; symbol: row.symbol; width: 14; height: 14; color: Theme.secondary; y: 2 }
        Column {
            width: parent.width - 22
            Text { text: row.text; color: Theme.primary; font.pixelSize: 12 }
            Text { visible: row.subtitle !== ""; width: parent.width; wrapMode: Text.WordWrap; text: row.subtitle; color: Theme.secondary; font.pixelSize: 10 }
        }
    }
    Switch {
        id: toggle
        objectName: "switch"
        Accessible.name: row.text
        Accessible.description: row.subtitle
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        focusPolicy: Qt.NoFocus
        onToggled: row.toggled(checked)
    }
}
