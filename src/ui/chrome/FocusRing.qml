import QtQuick

// The keyboard focus mark of the application's own controls: an accent outline just outside the
// control's shape, shown while its parent holds the active focus (reached with Tab).
Rectangle {
    property real corner: 8
    anchors.fill: parent
    anchors.margins: -3
    radius: corner + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: parent !== null && parent.activeFocus
}
