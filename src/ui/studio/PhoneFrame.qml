import QtQuick
import Tessary.Ui.Chrome

// The phone mock-up around the 9:16 picture: bezel, screen with status bar and island, home
// indicator, side buttons and, with the app chrome, the app's tab bar under the picture. Every
// length is in units of a 402-wide phone (metrics.unit).
Item {
    id: phone
    property var metrics
    property bool showsAppChrome: false
    readonly property real u: metrics.unit
    readonly property real corner: 0.16 * metrics.deviceWidth

    Rectangle {  // bezel
        anchors.fill: parent
        radius: phone.corner
        border.width: Math.max(2.2 * phone.u, 1)
        border.color: Qt.rgba(0.35, 0.35, 0.35, 1)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0.20, 0.20, 0.20, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.07, 0.07, 0.07, 1) }
        }
    }
    Rectangle {  // screen
        x: phone.metrics.screenX; y: phone.metrics.screenY
        width: phone.metrics.screenWidth; height: phone.metrics.screenHeight
        radius: phone.corner - phone.metrics.screenX
        color: "black"
    }
    Item {  // status bar over the top of the screen
        x: phone.metrics.screenX; y: phone.metrics.screenY
        width: phone.metrics.screenWidth; height: phone.metrics.canvasY
        Rectangle {
            anchors.centerIn: parent; anchors.verticalCenterOffset: phone.u
            width: 124 * phone.u; height: 36 * phone.u; radius: height / 2; color: "black"
        }
        Text {
            x: (parent.width / 2 - 62 * phone.u - width) / 2
            anchors.verticalCenter: parent.verticalCenter; anchors.verticalCenterOffset: 3 * phone.u
            text: "9:41"; color: "white"; font.pixelSize: Math.max(1, 16.5 * phone.u); font.weight: Font.DemiBold
        }
        Row {
            spacing: 6 * phone.u
            x: parent.width / 2 + 62 * phone.u + (parent.width / 2 - 62 * phone.u - width) / 2
            anchors.verticalCenter: parent.verticalCenter; anchors.verticalCenterOffset: 3 * phone.u
            Repeater {
                model: ["cellularbars", "wifi", "battery.100percent"]
                SymbolIcon { symbol: modelData; color: "white"; width: 15 * phone.u; height: 15 * phone.u }
            }
        }
    }
    Item {  // app tab bar under the picture
        visible: phone.showsAppChrome
        x: phone.metrics.screenX
        y: phone.metrics.screenY + phone.metrics.canvasY + phone.metrics.canvasHeight
        width: phone.metrics.screenWidth
        height: phone.metrics.screenHeight - phone.metrics.canvasY - phone.metrics.canvasHeight
        Row {
            anchors.centerIn: parent
            Repeater {
                model: [["house.fill", "Home", 1], ["person.2", "Friends", 0.6], ["plus", "", 1],
                        ["tray", "Inbox", 0.6], ["person", "Profile", 0.6]]
                Item {
                    width: phone.metrics.screenWidth / 5; height: 40 * phone.u
                    opacity: modelData[2]
                    Rectangle {
                        visible: modelData[1] === ""
                        anchors.centerIn: parent; width: 46 * phone.u; height: 30 * phone.u; radius: 9 * phone.u; color: "white"
                        SymbolIcon { anchors.centerIn: parent; symbol: "plus"; color: "black"; width: 17 * phone.u; height: width }
                    }
                    Column {
                        visible: modelData[1] !== ""
                        anchors.centerIn: parent; spacing: 3 * phone.u
                        SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; symbol: modelData[0]; color: "white"; width: 20 * phone.u; height: width }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[1]; color: "white"; font.pixelSize: Math.max(1, 10 * phone.u) }
                    }
                }
            }
        }
    }
    Rectangle {  // home indicator
        x: phone.metrics.screenX + (phone.metrics.screenWidth - width) / 2
        y: phone.metrics.screenY + phone.metrics.screenHeight - 13 * phone.u
        width: 136 * phone.u; height: 5 * phone.u; radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.75)
    }
    Repeater {  // side buttons
        model: [[-3, 150, 34], [-3, 210, 62], [-3, 288, 62], [-1, 240, 96]]
        Rectangle {
            x: modelData[0] === -1 ? phone.metrics.deviceWidth - phone.u : -3 * phone.u
            y: modelData[1] * phone.u
            width: 4 * phone.u; height: modelData[2] * phone.u; radius: 2 * phone.u
            z: -1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0.45, 0.45, 0.45, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.22, 0.22, 0.22, 1) }
            }
        }
    }
}
