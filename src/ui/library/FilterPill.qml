import QtQuick
import Tessary.Ui.Chrome

// A kind filter pill: symbol, title and count; the chosen one on the accent colour.
Rectangle {
    id: pill
    property int kind: -1
    property string title
    property string symbol
    property int count: 0
    property bool selected: false
    signal picked()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    radius: height / 2
    color: selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.06)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, selected ? 0.25 : 0.08)
    gradient: selected ? accentGradient : null
    Behavior on color { ColorAnimation { duration: 200 } }

    Gradient {
        id: accentGradient
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Qt.lighter(Theme.accent, 1.15) }
        GradientStop { position: 1; color: Theme.accent }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11; height: 11
            symbol: pill.symbol
            color: pill.selected ? "white" : Theme.secondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.title
            color: pill.selected ? "white" : Theme.secondary
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: countText.implicitWidth + 12
            height: countText.implicitHeight + 2
            radius: height / 2
            color: Qt.rgba(1, 1, 1, pill.selected ? 0.25 : 0.08)
            Text {
                id: countText
                anchors.centerIn: parent
                text: pill.count
                color: pill.selected ? "white" : Theme.secondary
                font.pixelSize: 11
                font.bold: true
            }
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: pill.title
    Accessible.checked: pill.selected
    Accessible.onPressAction: pill.picked()
    MouseArea {
        anchors.fill: parent
        onClicked: pill.picked()
    }
}
