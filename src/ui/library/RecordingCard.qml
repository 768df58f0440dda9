import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Library

// One recording in a section: its skimming picture with the date and size below. A click
// opens it (the editor, or the video player for an export); in selection mode or with Ctrl
// held it is picked instead. Over the card a trash button shows on the picture.
Item {
    id: card
    required property var page
    required property string path
    property real thumbHeight: 150
    property var menu: null  // the page's one card menu

    readonly property var facts: { page.factsRevision; return page.card(path) }
    readonly property bool selecting: page.selection.active
    readonly property bool selected: { page.selection.revision; return page.selection.contains(path) }
    property bool hovering: thumbnail.over
    readonly property bool lifted: hovering || cardHover.hovered

    objectName: "card:" + facts.name
    implicitHeight: column.implicitHeight
    scale: lifted ? 1.025 : 1
    z: lifted ? 2 : 0
    Behavior on scale { NumberAnimation { duration: 260; easing.type: Easing.OutBack; easing.overshoot: 1.4 } }

    HoverHandler { id: cardHover }

    Column {
        id: column
        width: parent.width
        spacing: 9

        SkimmingThumbnail {
            id: thumbnail
            objectName: "thumbnail"
            width: parent.width
            height: card.thumbHeight
            page: card.page
            path: card.path
            facts: card.facts
            corner: 14
            onClicked: (control) => card.page.cardClicked(card.path, control)
            onMenuRequested: (x, y) => { if (card.menu) card.menu.openFor(card.path, card.facts, thumbnail, x, y) }

            // Tips are made once the pointer comes near, not for every card scrolled past.
            Loader {
                anchors.fill: parent
                active: card.lifted
                sourceComponent: HoverTip { text: card.facts.tip || "" }
            }

            Rectangle {
                visible: card.selected
                anchors.fill: parent
                radius: 14
                color: Qt.rgba(0.04, 0.52, 1, 0.15)
                border.width: 3
                border.color: Theme.accent
            }
            Loader {
                active: card.selecting
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 9
                sourceComponent: Item {
                    objectName: "selectionMark"
                    width: 22; height: 22
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: width / 2
                        color: Qt.rgba(0, 0, 0, card.selected ? 0 : 0.3)
                    }
                    SymbolIcon {
                        anchors.fill: parent
                        symbol: card.selected ? "checkmark.circle.fill" : "circle"
                        color: card.selected ? Theme.accent : "white"
                    }
                }
            }
            Loader {
                active: !card.selecting && card.lifted
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                sourceComponent: Rectangle {
                    id: trashButton
                    objectName: "trashButton"
                    width: 28; height: 28
                    radius: 14
                    color: trashMouse.containsMouse ? Qt.rgba(0, 0, 0, 0.7) : Qt.rgba(0, 0, 0, 0.55)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.2)
                    scale: 0.8
                    opacity: 0
                    Component.onCompleted: { scale = 1; opacity = 1 }
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                    Behavior on scale { NumberAnimation { duration: 150 } }
                    SymbolIcon {
                        anchors.centerIn: parent
                        width: 12; height: 12
                        symbol: "trash"
                        color: "white"
                    }
                    MouseArea {
                        Accessible.role: Accessible.Button
                        Accessible.name: "Move to Trash"
                        Accessible.onPressAction: card.page.trashCard(card.path)
                        id: trashMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: card.page.trashCard(card.path)
                    }
                    HoverTip { text: "Move to Trash" }
                }
            }
        }

        Row {
            width: parent.width
            leftPadding: 3
            rightPadding: 3
            Text {
                id: dateText
                objectName: "cardDate"
                width: parent.width - 6 - sizeText.implicitWidth
                text: card.facts.date || ""
                color: Theme.primary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: sizeText
                text: card.facts.size || ""
                color: Theme.tertiary
                font.pixelSize: 11
                anchors.baseline: dateText.baseline
            }
        }
    }
}
