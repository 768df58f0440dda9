import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The recording page: the live canvas framed like the device the video is made for, with the
// control bar beneath it, over the dark backdrop. In desktop mode the floating panels take over
// and the page shows nothing of its own.
Item {
    id: stage
    required property StudioPage page
    property PreviewSource preview: null

    readonly property var room: StageGeometry.available(width, height)
    readonly property string mode: page.mode

    StageBackground { anchors.fill: parent }

    DesktopStart {
        anchors.fill: parent
        visible: stage.mode === "desktop"
        page: stage.page
    }

    Column {
        objectName: "stageColumn"
        visible: stage.mode !== "desktop"
        anchors.centerIn: parent
        spacing: 26
        DeviceStage {
            id: device
            objectName: "deviceStage"
            anchors.horizontalCenter: parent.horizontalCenter
            page: stage.page
            available: Qt.size(stage.room.width, stage.room.height)
            landscape: stage.page.landscape
            LiveCanvas {
                objectName: "liveCanvas"
                page: stage.page
                preview: stage.preview
                anchors.fill: parent
            }
        }
        ControlBar {
            objectName: "controlBar"
            anchors.horizontalCenter: parent.horizontalCenter
            page: stage.page
            availableWidth: stage.width - 24
        }
    }
}
