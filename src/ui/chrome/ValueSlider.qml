import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// A titled slider with its value as text and, when `hasReset` and the value is off the reset
// value by more than half a percent of the range, a "Reset" button. Stateless: the owner
// feeds every reported value back into `value`; `changed(value, editing)` is called with
// editing true for each step of a drag, once with editing false when the drag ends (carrying
// the value the owner last passed in), and once with the reset value when Reset is pressed.
Column {
    id: root
    property string title
    property real value: 0
    property real from: 0
    property real to: 1
    property bool hasReset: false
    property real reset: 0
    property var unit: function(v) { return Chrome.percent(v) }
    signal changed(real value, bool editing)
    spacing: 4
    width: parent ? parent.width : 200

    Item {
        width: parent.width; height: Math.max(titleText.implicitHeight, resetButton.implicitHeight)
        Text { id: titleText; text: root.title; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                id: resetButton
                objectName: "resetButton"
                visible: root.hasReset && Chrome.showsReset(root.value, root.reset, root.from, root.to)
                text: "Reset"
                color: Theme.accent
                font.pixelSize: 10
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Button
                Accessible.name: "Reset " + root.title
                Accessible.onPressAction: root.changed(root.reset, false)
                TapHandler { onTapped: root.changed(root.reset, false) }
            }
            Text {
                objectName: "valueText"
                text: root.unit(root.value)
                color: Theme.secondary
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Slider {
        id: slider
        objectName: "slider"
        Accessible.name: root.title
        width: parent.width
        from: root.from; to: root.to
        value: root.value
        focusPolicy: Qt.NoFocus
        onMoved: root.changed(value, true)
        onPressedChanged: if (!pressed) root.changed(root.value, false)
    }
}
