import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// The grip on the timeline's top edge: a tap folds or unfolds the timeline; a drag of more than
// 20 points down folds it, up unfolds it.
Item {
    id: root
    required property Item view
    width: 90
    height: 12

    Rectangle {
        anchors.centerIn: parent
        width: 40; height: 4; radius: 2
        color: Theme.primary
        opacity: mouse.containsMouse ? 0.5 : 0.22
    }
    MouseArea {
        Accessible.role: Accessible.Separator
        Accessible.name: "Resize the timeline"
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SizeVerCursor
        property real pressY: 0
        property bool moved: false
        onPressed: (m) => { pressY = m.y; moved = false }
        onPositionChanged: (m) => { if (pressed && Math.abs(m.y - pressY) >= 6) moved = true }
        onReleased: (m) => {
            const dy = m.y - pressY
            if (!moved) root.view.folded = !root.view.folded
            else if (dy > 20 && !root.view.folded) root.view.folded = true
            else if (dy < -20 && root.view.folded) root.view.folded = false
        }
        ToolTip.visible: containsMouse
        ToolTip.delay: 600
        ToolTip.text: root.view.folded ? "Show all timeline lanes (Alt+T)" : "Fold the timeline for a bigger preview (Alt+T)"
    }
}
