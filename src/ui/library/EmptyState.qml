import QtQuick
import Tessary.Ui.Chrome

// What the page shows when the recordings folder holds no movie yet.
Column {
    spacing: 14
    topPadding: 90
    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 54; height: 54
        symbol: "sparkles.rectangle.stack"
        color: Theme.secondary
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Nothing recorded yet"
        color: Theme.primary
        font.pixelSize: 22
        font.weight: Font.DemiBold
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Pick Camera, Dual or Desktop at the top to make your first video."
        color: Theme.secondary
        font.pixelSize: 13
    }
}
