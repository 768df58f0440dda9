import QtQuick
import Tessary.Ui.Chrome

// One group of an inspector page: an optional header over a rounded card of rows.
Column {
    id: section
    property string title
    default property alias rows: card.data
    width: parent ? parent.width : 280
    spacing: 6
    Text { visible: section.title !== ""; x: 4; text: section.title; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
    Rectangle {
        width: parent.width
        height: card.implicitHeight + 20
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.06)
        Column { id: card; x: 10; y: 10; width: parent.width - 20; spacing: 8 }
    }
}
