import QtQuick
import Tessary.Ui.Inspector

// The miniature of a split inside a divider style tile: the screen half over the camera half
// with the style's line, shadow or label drawn in the edit's colours and sizes.
Item {
    id: diagram
    property string style: "none"
    property var settings: ({})
    required property DividerSectionModel rules
    width: 28; height: 48

    function rgba(c) { return c ? Qt.rgba(c.red, c.green, c.blue, c.alpha) : "transparent" }
    readonly property real intensity: rules.intensity

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: 5
        clip: true
        color: "transparent"
        layer.enabled: true
        Column {
            anchors.fill: parent
            Rectangle {
                width: parent.width; height: 24
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0.36, 0.40, 0.62, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.28, 0.30, 0.48, 1) }
                }
            }
            Rectangle {
                width: parent.width; height: 24
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0.62, 0.50, 0.42, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.48, 0.38, 0.32, 1) }
                }
                Rectangle {
                    objectName: "shadowBand"
                    visible: diagram.style === "shadow"
                    width: parent.width
                    height: diagram.rules.shadowHeight(diagram.settings.shadowSize || 0)
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, diagram.intensity) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
        }
        Rectangle {
            objectName: "seamLine"
            visible: diagram.style === "line"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: diagram.rules.lineHeight(diagram.settings.lineThickness || 0)
            color: diagram.rgba(diagram.settings.lineColor)
        }
        Rectangle {
            visible: diagram.style === "label"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width; height: 10
            color: diagram.rgba(diagram.settings.labelBackground)
            Text {
                anchors.centerIn: parent
                text: "Aa"
                font.pixelSize: 7; font.bold: true
                color: diagram.rgba(diagram.settings.labelColor)
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.25)
    }
}
