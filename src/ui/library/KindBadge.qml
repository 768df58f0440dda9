import QtQuick
import Tessary.Ui.Chrome

// The kind of a recording as a small capsule: its symbol and title in white on a dark thin
// material tinted with the kind's colour.
Rectangle {
    id: badge
    property string title
    property string symbol
    property color tint: "gray"

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(0.12, 0.12, 0.14, 0.9 * 0.6)

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(badge.tint.r, badge.tint.g, badge.tint.b, 0.35)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon {
            symbol: badge.symbol
            color: "white"
            width: 11; height: 11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: badge.title
            color: "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
