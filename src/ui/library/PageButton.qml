import QtQuick
import Tessary.Ui.Chrome

// The page's buttons, drawn the same whatever the desktop's style: a capsule with an optional
// symbol and title; `prominent` on the accent colour, `destructive` in red.
Rectangle {
    id: button
    property string text
    property string symbol
    property bool prominent: false
    property bool destructive: false
    property bool flat: false
    property int textSize: 13
    signal clicked()

    readonly property color ink: !enabled ? Theme.tertiary : prominent ? "white" : destructive ? Theme.record : Theme.primary
    implicitWidth: row.implicitWidth + (text.length > 0 ? 24 : 16)
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: prominent ? (mouse.containsMouse ? Qt.lighter(Theme.accent, 1.1) : Theme.accent)
         : flat ? (mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
         : (mouse.containsMouse ? Theme.controlHover : Theme.control)
    border.width: flat || prominent ? 0 : 1
    border.color: Qt.rgba(1, 1, 1, 0.08)
    opacity: enabled ? 1 : 0.6

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon {
            visible: button.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            symbol: button.symbol
            color: button.ink
        }
        Text {
            visible: button.text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.ink
            font.pixelSize: button.textSize
            font.weight: Font.DemiBold
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: button.clicked()
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
