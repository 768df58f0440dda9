import QtQuick
import Tessary.Ui.Chrome

// A round toggle of the control bar: a symbol in a 36 x 36 circle that lights on hover and
// press, dimmed to 0.35 when disabled; accent-coloured while `on`.
Item {
    id: button
    property string symbol
    property bool on: false
    property string tip
    signal clicked()
    width: 36; height: 36
    opacity: enabled ? 1 : 0.35

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, tap.pressed ? 0.16 : hover.hovered ? 0.08 : 0)
    }
    SymbolIcon {
        anchors.centerIn: parent
        width: 17; height: 17
        symbol: button.symbol
        color: button.on ? Theme.accent : Theme.primary
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.Button
    Accessible.name: button.tip
    Accessible.checked: button.on
    Accessible.onPressAction: if (button.enabled) button.clicked()
    TapHandler { id: tap; onTapped: button.clicked() }
    HoverTip { text: button.tip }
}
