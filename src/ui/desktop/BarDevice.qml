import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// A device face of the recorder bar: symbol and title, brighter while the device is in use,
// and for the microphone a live level bar beneath. A face only: the owner adds the action.
Item {
    id: face
    property string symbol
    property string title
    property bool active: false
    property bool hasLevel: false
    property real level: 0
    property alias hovered: hover.hovered
    width: column.width + 20; height: 54

    readonly property color foreground: active ? Theme.primary : Theme.secondary

    BarHover { hovering: hover.hovered }
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 5
        Row {
            id: row
            spacing: 7
            Item {
                width: 20; height: 16
                anchors.verticalCenter: parent.verticalCenter
                SymbolIcon { anchors.centerIn: parent; width: 16; height: 16; symbol: face.symbol; color: face.foreground }
            }
            Text {
                objectName: "deviceTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 118)
                text: face.title
                elide: Text.ElideRight
                color: face.foreground
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
        Item {
            objectName: "levelTrack"
            visible: face.hasLevel
            width: row.width; height: 3
            Rectangle { anchors.fill: parent; radius: 1.5; color: Qt.rgba(1, 1, 1, 0.1) }
            Rectangle {
                objectName: "levelFill"
                height: parent.height; radius: 1.5
                width: DesktopRules.levelFillWidth(face.level, parent.width)
                color: Qt.rgba(0.2, 0.84, 0.35, 0.85)
                Behavior on width { NumberAnimation { duration: 80 } }
            }
        }
    }
    HoverHandler { id: hover }
}
