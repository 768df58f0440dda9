import QtQuick
import Tessary.Ui.Chrome

// A destructive button that needs a second click within 3 s: the first click arms it ("Sure?"
// on red), the second runs `confirmed`, and 3 s without one disarm it.
Item {
    id: button
    property string symbol
    property string tip
    property bool armed: false
    signal confirmed()
    implicitWidth: Math.max(34, row.implicitWidth + (armed ? 18 : 0))
    implicitHeight: 30
    width: implicitWidth; height: implicitHeight
    Behavior on width { SpringAnimation { spring: 8; damping: 0.85 } }

    Rectangle { anchors.fill: parent; radius: height / 2; color: button.armed ? Theme.record : "transparent" }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; symbol: button.symbol; color: button.armed ? "white" : Theme.primary }
        Text {
            objectName: "sureText"
            visible: button.armed
            text: "Sure?"
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
    Timer {
        id: disarm
        interval: 3000
        running: button.armed
        onTriggered: button.armed = false
    }
    Accessible.role: Accessible.Button
    Accessible.name: button.armed ? "Sure?" : button.tip
    Accessible.description: button.armed ? "Click again to confirm" : ""
    TapHandler {
        onTapped: {
            if (!button.armed) {
                button.armed = true
                return
            }
            button.armed = false
            button.confirmed()
        }
    }
    HoverTip { text: button.armed ? "Click again to confirm" : button.tip }
}
