import QtQuick

// A screen's mark while the launcher finds out which screen the desktop's picker shares: a
// row of coloured cells, its own on every screen, and nothing else.
Item {
    id: mark
    property var launcher: null
    required property var cells
    property bool masked: false
    readonly property var maskRects: cells.map(c => c.rect)

    Repeater {
        model: mark.cells
        delegate: Rectangle {
            required property var modelData
            x: modelData.rect.x; y: modelData.rect.y
            width: modelData.rect.width; height: modelData.rect.height
            color: modelData.colour
        }
    }
}
