import QtQuick
import QtQuick.Controls

// The scrolling form of an inspector page.
Flickable {
    id: scroll
    default property alias sections: column.data
    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Column { id: column; x: 16; y: 12; width: scroll.width - 32; spacing: 16 }
}
