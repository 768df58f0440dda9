import QtQuick
import Tessary.Ui.Chrome

// The common look and gesture of the player's pan surfaces: a clear area that takes the pointer,
// a faint outline, the hint at the top, the open hand while hovered and the closed hand while
// dragging. `moved(dx, dy)` reports every movement of a drag measured from its start (after the
// first point); `finished()` its release.
Item {
    id: root
    property string hint
    property bool following: false
    signal began()
    signal moved(real dx, real dy)
    signal finished()

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 4
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.35)
    }

    Rectangle {
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: hintRow.width + 16
        height: hintRow.height + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        Row {
            id: hintRow
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                width: 12; height: 12
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.following ? "cursorarrow.motionlines" : "hand.draw"
                color: "white"
            }
            Text {
                objectName: "panHint"
                text: root.hint
                color: "white"
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }

    MouseArea {
        Accessible.role: Accessible.Canvas
        Accessible.name: root.hint
        id: area
        anchors.fill: parent
        hoverEnabled: true
        property point pressedAt
        property bool dragging: false
        cursorShape: dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y); dragging = false }
        onPositionChanged: (mouse) => {
            if (!pressed) return
            const dx = mouse.x - pressedAt.x, dy = mouse.y - pressedAt.y
            if (!dragging && Math.hypot(dx, dy) < 1) return
            if (!dragging) { dragging = true; root.began() }
            root.moved(dx, dy)
        }
        onReleased: { if (dragging) { dragging = false; root.finished() } }
        onCanceled: { if (dragging) { dragging = false; root.finished() } }
    }
}
