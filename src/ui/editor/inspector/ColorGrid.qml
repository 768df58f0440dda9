import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// Twelve caption colours in two rows and a well for any other colour. A swatch is marked when
// it matches the colour within 0.01 per channel; every pick is reported through `pick`.
Item {
    id: root
    required property CaptionControls controls
    property color selected: "white"
    signal pick(color color)
    width: parent ? parent.width : 280
    implicitHeight: grid.height + 4

    Grid {
        id: grid
        y: 2
        columns: 6
        columnSpacing: 8
        rowSpacing: 8
        Repeater {
            model: root.controls.swatches()
            delegate: Item {
                required property color modelData
                required property int index
                objectName: "swatch_" + index
                width: 24; height: 24
                readonly property bool marked: root.controls.matches(modelData, root.selected)
                Rectangle { anchors.fill: parent; radius: 12; color: modelData }
                Rectangle {
                    anchors.fill: parent; radius: 12
                    color: "transparent"
                    border.width: parent.marked ? 2.5 : 1
                    border.color: parent.marked ? Theme.accent : Qt.rgba(1, 1, 1, 0.2)
                }
                Accessible.role: Accessible.Button
                Accessible.name: String(modelData)
                Accessible.checked: marked
                Accessible.onPressAction: root.pick(modelData)
                MouseArea { anchors.fill: parent; onClicked: root.pick(modelData) }
            }
        }
    }
    Rectangle {
        objectName: "colorWell"
        anchors.right: parent.right
        anchors.verticalCenter: grid.verticalCenter
        width: 28; height: 28; radius: 14
        color: root.selected
        border.width: 2; border.color: Qt.rgba(1, 1, 1, 0.4)
        Accessible.role: Accessible.Button
        Accessible.name: "Any color"
        Accessible.onPressAction: popup.open()
        TapHandler { onTapped: popup.open() }
        HoverTip { text: "Any color" }
        ColorPopup {
            id: popup
            color: root.selected
            x: parent.width - width
            y: parent.height + 6
            onPicked: (c) => root.pick(c)
        }
    }
}
