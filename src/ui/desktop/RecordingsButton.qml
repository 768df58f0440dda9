import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The way back to earlier recordings while the main window is away: a popover of the twelve
// newest recordings; choosing one, or "Show All", leaves desktop mode first.
BarIconFace {
    id: button
    required property DesktopLauncher launcher
    property alias popup: popover
    // Where the popover opens instead of above the button (a window of its own), and how the
    // button's origin is found there.
    property Item room: null
    property var placeInRoom: null
    property point origin: Qt.point(0, 0)
    symbol: "rectangle.stack"
    tip: "Your recordings"
    onClicked: {
        if (popover.visible) {
            popover.close()
            return
        }
        if (room) origin = placeInRoom(button)
        popover.open()
    }

    Popup {
        id: popover
        objectName: "recordingsPopover"
        width: 520
        parent: button.room ? button.room : button
        x: button.origin.x + button.width / 2 - width / 2
        y: button.origin.y - height - 8
        padding: 14
        background: Rectangle { radius: 12; color: Theme.window; border.width: 0.5; border.color: Qt.rgba(1, 1, 1, 0.14) }
        contentItem: Column {
            spacing: 8
            Row {
                width: parent.width
                Text { text: "Recordings"; color: Theme.primary; font.pixelSize: 14; font.weight: Font.DemiBold }
                Item { width: parent.width - 160; height: 1 }
                Text {
                    objectName: "showAllButton"
                    text: "Show All"
                    color: Theme.accent
                    font.pixelSize: 13
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: { popover.close(); button.launcher.showAllRecordings() }
                    TapHandler { onTapped: { popover.close(); button.launcher.showAllRecordings() } }
                }
            }
            Text {
                visible: button.launcher.recentRecordings.length === 0
                topPadding: 20; bottomPadding: 20
                text: "Nothing recorded yet."
                color: Theme.secondary
                font.pixelSize: 13
            }
            GridView {
                visible: button.launcher.recentRecordings.length > 0
                width: parent.width
                height: Math.min(360, Math.ceil(count / 3) * cellHeight)
                clip: true
                cellWidth: width / 3
                cellHeight: 128
                model: button.launcher.recentRecordings
                delegate: Item {
                    required property var modelData
                    width: GridView.view.cellWidth; height: GridView.view.cellHeight
                    Component.onCompleted: button.launcher.wantRecording(modelData.path)
                    Column {
                        anchors.fill: parent
                        anchors.margins: 5
                        spacing: 4
                        Rectangle {
                            width: parent.width; height: 86; radius: 8
                            color: Qt.rgba(1, 1, 1, 0.06)
                            clip: true
                            Image {
                                anchors.fill: parent
                                visible: modelData.picture !== ""
                                source: modelData.picture
                                fillMode: Image.PreserveAspectCrop
                                cache: false
                            }
                        }
                        Text { text: modelData.date; color: Theme.primary; font.pixelSize: 11; font.weight: Font.Medium; elide: Text.ElideRight; width: parent.width }
                        Text { text: modelData.detail; color: Theme.secondary; font.pixelSize: 10 }
                    }
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.date
                    Accessible.description: modelData.detail
                    Accessible.onPressAction: { popover.close(); button.launcher.openRecording(modelData.path) }
                    TapHandler { onTapped: { popover.close(); button.launcher.openRecording(modelData.path) } }
                }
            }
        }
    }
}
