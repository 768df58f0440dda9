import QtQuick
import Tessary.Ui.Chrome

// A short label over live video: white semibold text (and an optional symbol) on a dark capsule,
// the same in any appearance.
Rectangle {
    id: chip
    property string text
    property string symbol
    property alias label: label

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.45)

    Rectangle {  // the thin material beneath the dark fill
        anchors.fill: parent
        z: -1
        radius: parent.radius
        color: Qt.rgba(0.3, 0.3, 0.32, 0.6 * 0.35)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon {
            visible: chip.symbol.length > 0
            symbol: chip.symbol
            color: "white"
            width: 12; height: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: chip.text
            visible: text.length > 0
            color: "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
