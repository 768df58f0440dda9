import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// Takes a panel's place when its source is missing or not permitted; lies on the preview.
Column {
    id: card
    property var card: ({})
    signal open()
    width: Math.min(300, parent ? parent.width - 40 : 300)
    spacing: 10
    padding: 20
    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: card.card.symbol || ""
        color: "white"
        width: 32; height: 32
    }
    Text {
        objectName: "cardTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: card.card.title || ""
        color: "white"; font.pixelSize: 15; font.weight: Font.DemiBold
    }
    Text {
        width: card.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: card.card.message || ""
        color: Qt.rgba(1, 1, 1, 0.65); font.pixelSize: 12
    }
    Button {
        objectName: "cardButton"
        visible: card.card.button === true
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Open Settings"
        focusPolicy: Qt.NoFocus
        onClicked: card.open()
    }
}
