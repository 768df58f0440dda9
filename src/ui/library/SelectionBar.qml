import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// The floating bar of selection mode: how many are picked and their size, Select All, Show in
// Folder, Move to Trash and Done.
Item {
    id: bar
    required property var page
    implicitHeight: row.implicitHeight + 24

    Glass {
        anchors.fill: parent
        radius: 20
    }
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 12

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            symbol: "checkmark.circle.fill"
            color: Theme.accent
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            width: row.width - 18 - 12 * 5 - selectAll.width - reveal.width - trash.width - done.width
            Text {
                objectName: "selectionTitle"
                text: bar.page.selectionTitle
                color: Theme.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "selectionDetail"
                text: bar.page.selectionDetail
                color: Theme.secondary
                font.pixelSize: 11
            }
        }
        PageButton {
            id: selectAll
            objectName: "selectAllButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Select All"
            flat: true
            onClicked: bar.page.selectAll()
        }
        PageButton {
            id: reveal
            objectName: "revealPickedButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Show in Folder"
            symbol: "folder"
            enabled: bar.page.pickedCount > 0
            onClicked: bar.page.revealPicked()
        }
        PageButton {
            id: trash
            objectName: "trashPickedButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Move to Trash"
            symbol: "trash"
            destructive: true
            enabled: bar.page.pickedCount > 0
            onClicked: bar.page.moveSelectedToTrash()
        }
        PageButton {
            id: done
            objectName: "doneButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Done"
            prominent: true
            onClicked: bar.page.finishSelecting()
        }
    }
}
