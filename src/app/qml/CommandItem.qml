import QtQuick
import QtQuick.Controls

// An item of the window's menus: its title, and at the trailing edge the keys of its command.
// Dimmed while disabled: the window's palette gives every state the same text colour.
MenuItem {
    id: item
    readonly property string keys: action && action.keys !== undefined ? action.keys : ""
    readonly property color ink: down || highlighted ? palette.highlightedText : palette.text

    opacity: enabled ? 1 : 0.4

    contentItem: Item {
        readonly property real arrowRoom: item.subMenu && item.arrow ? item.arrow.width + item.spacing : 0
        readonly property real indicatorRoom: item.checkable && item.indicator ? item.indicator.width + item.spacing : 0
        implicitWidth: indicatorRoom + title.implicitWidth + (item.keys ? 36 + keysText.implicitWidth : 0) + arrowRoom
        implicitHeight: Math.max(title.implicitHeight, keysText.implicitHeight)

        Text {
            id: title
            objectName: "title"
            x: parent.indicatorRoom
            width: parent.width - x - parent.arrowRoom - (item.keys ? keysText.implicitWidth + 24 : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            color: item.ink
            elide: Text.ElideRight
        }
        Text {
            id: keysText
            objectName: "keys"
            anchors.right: parent.right
            anchors.rightMargin: parent.arrowRoom
            anchors.verticalCenter: parent.verticalCenter
            text: item.keys
            font: item.font
            color: item.ink
            opacity: 0.65
        }
    }
}
