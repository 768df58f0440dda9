import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The card centred on the display or window under the pointer: its icon, its name and size,
// and the button that starts recording it (also Return). When the screen cannot be had at all
// (no sharing service, sharing refused or failed) it stands on the main display and says why,
// with nothing to start, and offers to choose again where the desktop's picker can mend it.
Item {
    id: card
    objectName: "startCard"
    required property DesktopLauncher launcher
    property bool masked: false
    property var target: ({})
    property string title
    property string sizeText
    property string problem
    readonly property bool hasProblem: problem !== ""
    // The desktop's picker can be asked again to mend the problem (a refused picker).
    property bool choosesAgain: false
    property bool hovering: startHover.hovered

    // Without a compositor only the icon, the texts and the button show. Each rectangle is
    // worked out from the positions it depends on (the column as centred in the card, each part
    // as laid out in the column, the button as grown under the pointer), so the shape follows
    // the card whenever it is sized, moved or laid out anew.
    readonly property var maskRects: {
        let list = []
        for (const item of [iconBox, titleText, sizeChip, startButton, problemText, chooseAgainButton]) {
            if (!item.visible || item.width <= 0 || item.height <= 0) continue
            const w = (item === titleText || item === problemText ? item.contentWidth : item.width) * item.scale
            const h = item.height * item.scale
            const cx = column.x + item.x + item.width / 2
            const cy = column.y + item.y + item.height / 2
            list.push(Qt.rect(cx - w / 2, cy - h / 2, w, h))
        }
        return list
    }

    focus: true
    Keys.onReturnPressed: launcher.startTarget()
    Keys.onEnterPressed: launcher.startTarget()
    Keys.onEscapePressed: launcher.escape()

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 10
        Item {
            id: iconBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: card.target.kind === "window" ? (icon.status === Image.Ready ? 84 : 0) : 58
            SymbolIcon {
                anchors.centerIn: parent
                visible: card.target.kind !== "window"
                width: card.target.kind === "display" || card.hasProblem ? 54 : 50
                height: width
                symbol: card.hasProblem ? "exclamationmark.triangle"
                      : card.target.kind === "display" ? "display" : "rectangle.dashed"
                color: "white"
            }
            Image {
                id: icon
                objectName: "windowIcon"
                anchors.fill: parent
                visible: card.target.kind === "window" && status === Image.Ready
                source: card.target.kind === "window" ? "image://desktopicon/" + card.target.windowID : ""
                sourceSize: Qt.size(84, 84)
                asynchronous: true
            }
        }
        Text {
            id: problemText
            objectName: "cardProblem"
            visible: card.hasProblem
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, card.width - 20)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.problem
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.5)
        }
        Rectangle {
            id: chooseAgainButton
            objectName: "cardChooseAgain"
            visible: card.hasProblem && card.choosesAgain
            anchors.horizontalCenter: parent.horizontalCenter
            width: chooseAgainText.implicitWidth + 36; height: chooseAgainText.implicitHeight + 18
            radius: 10
            color: chooseAgainHover.hovered ? Qt.lighter(Theme.accent, 1.15) : Theme.accent
            Text {
                id: chooseAgainText
                anchors.centerIn: parent
                text: "Choose again"
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            HoverHandler { id: chooseAgainHover }
            Accessible.role: Accessible.Button
            Accessible.name: "Choose again"
            Accessible.onPressAction: card.launcher.chooseAgain()
            TapHandler { onTapped: card.launcher.chooseAgain() }
        }
        Text {
            id: titleText
            objectName: "cardTitle"
            visible: !card.hasProblem
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
            font.weight: Font.Bold
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.5)
        }
        Rectangle {
            id: sizeChip
            visible: !card.hasProblem
            anchors.horizontalCenter: parent.horizontalCenter
            width: sizeLabel.implicitWidth + 20; height: sizeLabel.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.45)
            Text {
                id: sizeLabel
                objectName: "cardSize"
                anchors.centerIn: parent
                text: card.sizeText
                color: Qt.rgba(1, 1, 1, 0.9)
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        Item { width: 1; height: 6; visible: !card.hasProblem }
        Rectangle {
            id: startButton
            objectName: "cardStartButton"
            visible: !card.hasProblem
            anchors.horizontalCenter: parent.horizontalCenter
            width: startRow.implicitWidth + 44; height: startRow.implicitHeight + 24
            radius: 12
            scale: card.hovering ? 1.04 : 1
            Behavior on scale { SpringAnimation { spring: 6; damping: 0.85 } }
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.lighter(Theme.accent, 1.15) }
                GradientStop { position: 1; color: Theme.accent }
            }
            Row {
                id: startRow
                anchors.centerIn: parent
                spacing: 8
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; symbol: "record.circle"; color: "white" }
                Text { text: "Start recording"; color: "white"; font.pixelSize: 16; font.weight: Font.DemiBold }
            }
            HoverHandler { id: startHover }
            Accessible.role: Accessible.Button
            Accessible.name: "Start recording"
            Accessible.onPressAction: card.launcher.startTarget()
            TapHandler { onTapped: card.launcher.startTarget() }
        }
    }
}
