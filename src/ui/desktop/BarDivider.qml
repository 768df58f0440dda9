import QtQuick

// The thin separator between the bar's groups, with 6 of room on each side.
Item {
    width: 13; height: 34
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    Rectangle { anchors.centerIn: parent; width: 1; height: 34; color: Qt.rgba(1, 1, 1, 0.12) }
}
