import QtQuick
import Tessary.Ui.Chrome

// The artwork of a split ratio tile: the screen's share and the camera's, 2 apart.
Row {
    id: diagram
    property real share: 0.5
    property bool flipped: false
    width: 46; height: 20
    spacing: 2
    layoutDirection: flipped ? Qt.RightToLeft : Qt.LeftToRight
    Rectangle { objectName: "screenPart"; width: diagram.share * (diagram.width - 2); height: diagram.height; radius: 2; color: Qt.rgba(1, 1, 1, 0.85) }
    Rectangle { objectName: "cameraPart"; width: (1 - diagram.share) * (diagram.width - 2); height: diagram.height; radius: 2; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.8) }
}
