import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Library

// One row of the page's sections: a section's title with its count (and, for the recordings
// that couldn't be saved, "Move All to Trash"), a small section's cards in equal columns, or
// one line of a large section's cards, built only when it scrolls near. Each row builds only
// the part its type needs.
Item {
    id: row
    required property var page
    required property string type
    required property string title
    required property int count
    required property var paths
    required property bool first
    property var menu: null

    implicitHeight: part.item ? part.item.implicitHeight : 0

    Loader {
        id: part
        width: parent.width
        sourceComponent: row.type === "title" ? titleRow : row.type === "grid" ? grid : line
    }

    Component {
        id: titleRow
        Item {
            implicitHeight: titleBox.height + (row.first ? 0 : 26) + 14
            Item {
                id: titleBox
                y: row.first ? 0 : 26
                width: parent.width
                height: Math.max(titleText.implicitHeight, trashAll.item ? trashAll.item.implicitHeight : 0)
                Row {
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        id: titleText
                        objectName: "sectionTitle"
                        text: row.title
                        color: Theme.primary
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.baseline: titleText.baseline
                        text: row.count
                        color: Theme.secondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                Loader {
                    id: trashAll
                    active: row.title === "Couldn't Be Saved"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: PageButton {
                        objectName: "moveAllToTrash"
                        text: "Move All to Trash"
                        destructive: true
                        textSize: 11
                        onClicked: row.page.trashFailed()
                    }
                }
            }
        }
    }

    Component {
        id: grid
        CardGridLayout {
            objectName: "cardGrid"
            minimum: row.page.columnMinimum
            spacing: 18
            rowSpacing: 22
            // A count, not the list: a row handed to another line keeps its cards, which only
            // change the recording they show.
            Repeater {
                model: row.paths.length
                RecordingCard {
                    required property int index
                    page: row.page
                    path: row.paths[index] || ""
                    menu: row.menu
                    thumbHeight: row.page.cardHeight
                    opacity: 0
                    Component.onCompleted: appear.start()
                    SequentialAnimation on opacity {
                        id: appear
                        running: false
                        PauseAnimation { duration: Math.min(index, 8) * 15 }
                        NumberAnimation { to: 1; duration: 260; easing.type: Easing.OutCubic }
                    }
                }
            }
        }
    }

    Component {
        id: line
        Item {
            implicitHeight: row.page.cardHeight + 9 + 18 + 22
        Row {
            id: cards
            width: parent.width
            spacing: 18
            readonly property int columns: Math.max(1, Math.floor((width + 18) / (row.page.columnMinimum + 18)))
            readonly property real columnWidth: (width - 18 * (columns - 1)) / columns
            Repeater {
                model: row.paths.length
                RecordingCard {
                    required property int index
                    page: row.page
                    path: row.paths[index] || ""
                    menu: row.menu
                    width: cards.columnWidth
                    thumbHeight: row.page.cardHeight
                }
            }
        }
        }
    }
}
