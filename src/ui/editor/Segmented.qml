import QtQuick
import Tessary.Ui.Chrome

// The segmented picker: a row of text items on a faint rounded track, the chosen one on a lighter
// pill that slides to the item picked. `values` are the items' values, `titles` their texts;
// `current` is read to mark the choice and `picked(value)` reports a click. A current value that
// is not among the values marks nothing and draws no pill.
Item {
    id: root
    property var values: []
    property var titles: []
    property var current
    signal picked(var value)

    readonly property int chosen: values.indexOf(current)
    implicitWidth: row.width + 4
    implicitHeight: row.height + 4

    Rectangle { anchors.fill: parent; radius: 8; color: Qt.rgba(1, 1, 1, 0.06) }

    Rectangle {
        id: pill
        readonly property Item target: root.chosen >= 0 ? repeater.itemAt(root.chosen) : null
        visible: target !== null
        x: target ? target.x + 2 : 0
        y: 2
        width: target ? target.width : 0
        height: row.height
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.16)
        Behavior on x { SpringAnimation { spring: 5; damping: 0.5 } }
        Behavior on width { SpringAnimation { spring: 5; damping: 0.5 } }
    }

    Row {
        id: row
        x: 2; y: 2
        spacing: 2
        Repeater {
            id: repeater
            // Only items with both a value and a title: the two lists are bound one after the
            // other, and for a moment one is longer than the other.
            model: Math.min(root.values.length, root.titles.length)
            delegate: Item {
                required property int index
                readonly property bool selected: index === root.chosen
                objectName: "segment_" + root.titles[index]
                width: label.width + 24
                height: label.height + 12
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: root.titles[index]
                    color: parent.selected ? Theme.primary : Theme.secondary
                    font.pixelSize: 13
                    font.weight: parent.selected ? Font.DemiBold : Font.Medium
                }
                Accessible.role: Accessible.Button
                Accessible.name: root.titles[index]
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: root.picked(root.values[index])
                activeFocusOnTab: true
                Keys.onSpacePressed: root.picked(root.values[index])
                Keys.onReturnPressed: root.picked(root.values[index])
                FocusRing { corner: 6 }
                MouseArea { anchors.fill: parent; onClicked: root.picked(root.values[index]) }
            }
        }
    }
}
