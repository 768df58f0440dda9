import QtQuick
import QtQuick.Controls

// The help tag of a toolbar control: declared inside the control, `BarTip { text: "…"; shown:
// hovered }`. It opens under the control after a short wait: above it, the window's own menu
// bar lies, and a tip there would cover the menus.
ToolTip {
    property bool shown: false
    visible: shown
    delay: 700
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height + 6 : 0
}
