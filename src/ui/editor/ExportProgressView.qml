import QtQuick
import QtQuick.Shapes
import Tessary.Ui.Chrome

// The card over the player while an export runs: a dimmed player, a ring that fills clockwise
// from the top with the whole percentage, and "Exporting…". It has no button: an export is not
// cancelled from here.
Rectangle {
    id: root
    property real progress: 0
    readonly property real shown: isFinite(progress) ? Math.max(0, Math.min(1, progress)) : 0
    color: Qt.rgba(0, 0, 0, 0.35)

    MouseArea { Accessible.ignored: true; anchors.fill: parent; hoverEnabled: true }  // the player under it takes no input

    Glass {
        anchors.centerIn: parent
        width: column.width + 60
        height: column.height + 60
        radius: 22

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 14

            Item {
                width: 74; height: 74
                anchors.horizontalCenter: parent.horizontalCenter
                Shape {
                    anchors.fill: parent
                    layer.enabled: true
                    layer.samples: 4
                    ShapePath {
                        strokeColor: Qt.rgba(1, 1, 1, 0.15); strokeWidth: 6; fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        PathAngleArc { centerX: 37; centerY: 37; radiusX: 34; radiusY: 34; startAngle: 0; sweepAngle: 360 }
                    }
                    ShapePath {
                        strokeColor: Theme.accent; strokeWidth: 6; fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        PathAngleArc {
                            centerX: 37; centerY: 37; radiusX: 34; radiusY: 34; startAngle: -90
                            sweepAngle: 360 * root.shown
                            Behavior on sweepAngle { NumberAnimation { duration: 200 } }
                        }
                    }
                }
                Text {
                    objectName: "exportPercent"
                    anchors.centerIn: parent
                    text: Math.floor(root.shown * 100) + "%"
                    color: Theme.primary
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Exporting…"
                color: Theme.primary
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
