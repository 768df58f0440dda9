import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome

// The page's header: "My Recordings" with the recording count, recorded time and total size;
// the search field, the sort menu, the thumbnail size, the folder button and Select/Done.
RowLayout {
    id: header
    required property var page
    spacing: 16

    ColumnLayout {
        spacing: 6
        Layout.alignment: Qt.AlignBottom
        Text {
            text: "My Recordings"
            color: Theme.primary
            font.pixelSize: 34
            font.bold: true
        }
        Row {
            spacing: 14
            Row {
                spacing: 5
                SymbolIcon { symbol: "film.stack"; color: Theme.secondary; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "countLabel"; text: header.page.countText; color: Theme.secondary; font.pixelSize: 13 }
            }
            Row {
                spacing: 5
                SymbolIcon { symbol: "clock"; color: Theme.secondary; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "lengthLabel"; text: header.page.lengthText; color: Theme.secondary; font.pixelSize: 13 }
            }
            Row {
                spacing: 5
                SymbolIcon { symbol: "internaldrive"; color: Theme.secondary; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "sizeLabel"; text: header.page.sizeText; color: Theme.secondary; font.pixelSize: 13 }
            }
        }
    }

    Item { Layout.fillWidth: true }

    Rectangle {
        Layout.alignment: Qt.AlignBottom
        implicitWidth: searchRow.implicitWidth + 20
        implicitHeight: searchRow.implicitHeight + 14
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.07)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        Row {
            id: searchRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon { symbol: "magnifyingglass"; color: Theme.secondary; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
            TextField {
                id: searchField
                objectName: "searchField"
                Accessible.name: "Search"
                width: 150
                placeholderText: "Search"
                text: header.page.search
                background: null
                padding: 0
                color: Theme.primary
                font.pixelSize: 13
                onTextEdited: header.page.search = text
            }
        }
    }

    PageButton {
        id: sortButton
        objectName: "sortButton"
        Layout.alignment: Qt.AlignBottom
        text: header.page.sortLabel
        symbol: "arrow.up.arrow.down"
        onClicked: { Chrome.menuWillOpen(); sortMenu.popup(sortButton, 0, sortButton.height) }
        Menu {
            id: sortMenu
            title: "Sort"
            Repeater {
                model: header.page.sortOptions
                MenuItem {
                    required property var modelData
                    objectName: "sort:" + modelData.raw
                    text: modelData.label
                    checkable: true
                    checked: modelData.checked
                    // Closed first: the new order rebuilds these entries, and an entry gone
                    // before the menu hears of its choice would leave the menu open.
                    onTriggered: {
                        sortMenu.close()
                        header.page.sortRaw = modelData.raw
                    }
                }
            }
        }
    }

    Item {
        Layout.alignment: Qt.AlignBottom
        implicitWidth: zoomRow.implicitWidth
        implicitHeight: zoomRow.implicitHeight
        HoverTip { text: "Thumbnail size" }
    Row {
        id: zoomRow
        spacing: 6
        SymbolIcon { symbol: "square.grid.3x3"; color: Theme.secondary; width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter }
        Slider {
            objectName: "zoomSlider"
            Accessible.name: "Thumbnail size"
            width: 90
            from: 0.7; to: 1.6
            value: header.page.zoom
            onMoved: header.page.zoom = value
            anchors.verticalCenter: parent.verticalCenter
        }
        SymbolIcon { symbol: "square.grid.2x2"; color: Theme.secondary; width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter }
    }
    }

    PageButton {
        objectName: "folderButton"
        Accessible.name: "Show in Folder"
        Layout.alignment: Qt.AlignBottom
        symbol: "folder"
        onClicked: header.page.revealFolder()
        HoverTip { text: "Show in Folder" }
    }

    PageButton {
        objectName: "selectButton"
        Layout.alignment: Qt.AlignBottom
        text: header.page.selection.active ? "Done" : "Select"
        onClicked: header.page.selection.active ? header.page.finishSelecting() : header.page.startSelecting()
        HoverTip { text: "Pick several recordings, to move them to the Trash together (or Ctrl-click any recording)" }
    }
}
