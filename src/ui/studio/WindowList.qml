import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The single windows that can be recorded, one row each.
Column {
    id: root
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property var windows: studio ? studio.screenOptions.filter(o => o.kind === "window") : []
    spacing: 4
    width: parent ? parent.width : 260

    Text {
        visible: root.windows.length === 0
        text: "No windows to record."
        color: Theme.secondary
        font.pixelSize: 12
    }
    Repeater {
        model: root.windows
        SelectRow {
            required property var modelData
            objectName: "window_" + modelData.id
            width: root.width
            selected: root.studio && root.studio.screenID === modelData.id
            onClicked: root.studio.screenID = modelData.id
            Row {
                spacing: 8
                AppIcon { size: 22; processID: modelData.processID; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: modelData.title; color: Theme.primary; font.pixelSize: 13; elide: Text.ElideRight; width: root.width - 90 }
                    Text { text: modelData.subtitle; color: Theme.secondary; font.pixelSize: 11; elide: Text.ElideRight; width: root.width - 90 }
                }
            }
        }
    }
}
