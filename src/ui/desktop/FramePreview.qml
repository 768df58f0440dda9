import QtQuick
import Qt5Compat.GraphicalEffects
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// How padding, corners, inset and shadow of a desktop style look, on a fixed gradient.
Item {
    id: preview
    property var style: ({})
    height: 150
    width: parent ? parent.width : 280
    readonly property var card: DesktopStyleRules.framePreview(style, width, height)
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 10
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.36, 0.3, 0.85, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.12, 0.45, 0.9, 1) }
        }
    }
    Item {
        id: cardItem
        objectName: "previewCard"
        x: preview.card.padding; y: preview.card.padding
        width: preview.width - 2 * preview.card.padding
        height: preview.height - 2 * preview.card.padding
        Behavior on x { NumberAnimation { duration: 200 } }
        Behavior on y { NumberAnimation { duration: 200 } }
        // The software scene graph runs no shaders: there the shadow is the card's blurred
        // outline, drawn without one.
        readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
        RoundedGlow {
            visible: cardItem.software
            anchors.fill: face
            anchors.leftMargin: preview.card.shadowX; anchors.rightMargin: -preview.card.shadowX
            anchors.topMargin: preview.card.shadowY; anchors.bottomMargin: -preview.card.shadowY
            glowRadius: preview.card.shadowRadius
            cornerRadius: preview.card.radius + glowRadius
            color: Qt.rgba(0, 0, 0, preview.card.shadowOpacity)
        }
        DropShadow {
            visible: !cardItem.software
            anchors.fill: face
            source: face
            radius: preview.card.shadowRadius
            samples: 33
            horizontalOffset: preview.card.shadowX
            verticalOffset: preview.card.shadowY
            color: Qt.rgba(0, 0, 0, preview.card.shadowOpacity)
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: preview.card.radius
            color: preview.card.inset ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(0.96, 0.96, 0.96, 1)
            Rectangle {
                visible: preview.card.inset
                anchors.fill: parent; anchors.margins: 4
                radius: preview.card.innerRadius
                color: Qt.rgba(0.96, 0.96, 0.96, 1)
            }
            Column {
                x: preview.card.inset ? 12 : 9; y: x
                spacing: 4
                Row { spacing: 3; Repeater { model: 3; Rectangle { width: 4; height: 4; radius: 2; color: Qt.rgba(0.5, 0.5, 0.5, 0.5) } } }
                Rectangle { width: 60; height: 5; radius: 2; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
                Rectangle { width: 90; height: 5; radius: 2; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
            }
        }
    }
}
