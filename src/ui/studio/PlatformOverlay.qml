import QtQuick
import Tessary.Ui.Chrome

// The controls of a short-video app over a vertical picture, drawn for a 402-wide screen and
// scaled to the width given, so the user sees what the app will cover.
Item {
    id: overlay
    readonly property real s: width / 402
    enabled: false  // takes no clicks

    Rectangle {
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        height: parent.height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.45) }
        }
    }
    Column {  // handle, caption, sound
        anchors.left: parent.left; anchors.leftMargin: 14 * overlay.s
        anchors.bottom: parent.bottom; anchors.bottomMargin: 16 * overlay.s
        width: parent.width - 60 * overlay.s - 20 * overlay.s
        spacing: 6 * overlay.s
        Text { text: "@yourname"; color: "white"; font.pixelSize: Math.max(1, 15 * overlay.s); font.bold: true }
        Text {
            width: parent.width; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
            text: "Your caption appears here. Keep key moments above this line #shorts"
            color: "white"; font.pixelSize: Math.max(1, 13.5 * overlay.s)
        }
        Row {
            spacing: 4 * overlay.s
            SymbolIcon { symbol: "music.note"; color: "white"; width: 12.5 * overlay.s; height: width }
            Text { text: "Original sound"; color: "white"; font.pixelSize: Math.max(1, 12.5 * overlay.s); font.weight: Font.Medium }
        }
    }
    Column {  // avatar and actions
        anchors.right: parent.right; anchors.rightMargin: 6 * overlay.s
        anchors.bottom: parent.bottom; anchors.bottomMargin: 16 * overlay.s
        width: 60 * overlay.s
        spacing: 18 * overlay.s
        Item {
            width: parent.width; height: 50 * overlay.s
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44 * overlay.s; height: width; radius: width / 2; color: Qt.rgba(1, 1, 1, 0.9)
                SymbolIcon { anchors.centerIn: parent; symbol: "person.fill"; color: "grey"; width: 22 * overlay.s; height: width }
            }
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter; y: 44 * overlay.s - 9 * overlay.s + 9 * overlay.s - height / 2
                symbol: "plus.circle.fill"; color: Theme.accent; width: 18 * overlay.s; height: width
            }
        }
        Repeater {
            model: [["heart.fill", "24.5K"], ["ellipsis.message.fill", "312"], ["bookmark.fill", "1,208"],
                    ["arrowshape.turn.up.right.fill", "Share"]]
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 3 * overlay.s
                SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; symbol: modelData[0]; color: "white"; width: 28 * overlay.s; height: width }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[1]; color: "white"; font.pixelSize: Math.max(1, 11.5 * overlay.s); font.weight: Font.DemiBold }
            }
        }
    }
}
