import QtQuick

// The hover highlight of the bar's tiles and faces: a rounded rectangle that lights while the
// pointer is over its owner, easing over 0.15 s.
Rectangle {
    property bool hovering: false
    anchors.fill: parent
    radius: 12
    color: Qt.rgba(1, 1, 1, hovering ? 0.09 : 0)
    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
}
