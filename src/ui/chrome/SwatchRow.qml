import QtQuick
import Tessary.Ui.Chrome

// Nine preset colours, a well that opens our colour panel for any other, and (with
// `showsOpacity`) an "Opacity" slider. `changed(color, editing)` reports every new colour; a
// swatch keeps the current alpha.
Column {
    id: root
    property color color: "white"
    property bool showsOpacity: false
    signal changed(color color, bool editing)
    spacing: 8
    width: parent ? parent.width : 300
    readonly property int selectedIndex: Chrome.swatchIndex(color)

    Row {
        spacing: 6
        Repeater {
            model: Chrome.swatches()
            Item {
                required property color modelData
                required property int index
                width: 25; height: 25
                Rectangle {
                    anchors.centerIn: parent
                    width: 20; height: 20; radius: 10
                    color: Qt.rgba(modelData.r, modelData.g, modelData.b, 1)
                    border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.25)
                }
                Rectangle {
                    anchors.fill: parent; radius: 12.5
                    color: "transparent"
                    border.width: 2
                    border.color: index === root.selectedIndex ? Theme.accent : "transparent"
                }
                Accessible.role: Accessible.Button
                Accessible.name: String(modelData)
                Accessible.checked: index === root.selectedIndex
                Accessible.onPressAction: root.changed(Qt.rgba(modelData.r, modelData.g, modelData.b, root.color.a), false)
                TapHandler { onTapped: root.changed(Qt.rgba(modelData.r, modelData.g, modelData.b, root.color.a), false) }
            }
        }
        Rectangle {  // the well
            width: 25; height: 25; radius: 12.5
            color: root.color
            border.width: 2; border.color: Qt.rgba(1, 1, 1, 0.4)
            Accessible.role: Accessible.Button
            Accessible.name: "Any color"
            Accessible.onPressAction: dialog.open()
            TapHandler { onTapped: dialog.open() }
            HoverTip { text: "Any color" }
        }
    }
    ValueSlider {
        visible: root.showsOpacity
        title: "Opacity"
        from: 0.1; to: 1
        value: root.color.a
        onChanged: (v, editing) => root.changed(Qt.rgba(root.color.r, root.color.g, root.color.b, v), editing)
    }
    ColorPopup {
        id: dialog
        objectName: "colorPopup"
        color: root.color
        showsOpacity: root.showsOpacity
        y: -height - 6
        onPicked: (c) => root.changed(c, false)
    }
}
