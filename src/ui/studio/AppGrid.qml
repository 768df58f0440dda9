import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The apps with windows that can be recorded, three to a row, and what recording one app
// means while one is chosen.
Column {
    id: root
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property var apps: studio ? studio.screenOptions.filter(o => o.kind === "app") : []
    readonly property var chosenApp: {
        const id = studio ? studio.screenID : ""
        for (const app of apps)
            if (app.id === id) return app
        return null
    }
    spacing: 8
    width: parent ? parent.width : 260

    Text {
        visible: root.apps.length === 0
        text: "No apps with open windows."
        color: Theme.secondary
        font.pixelSize: 12
    }
    Grid {
        id: grid
        visible: root.apps.length > 0
        width: parent.width
        columns: 3
        columnSpacing: 8
        rowSpacing: 10
        topPadding: 2; bottomPadding: 2
        Repeater {
            model: root.apps
            OptionTile {
                required property var modelData
                objectName: "app_" + modelData.id
                width: (grid.width - 2 * grid.columnSpacing) / 3
                boxHeight: 56
                title: modelData.title
                detail: modelData.subtitle
                art: AppIcon { anchors.centerIn: parent; size: 34; processID: modelData.processID }
                selected: root.studio && root.studio.screenID === modelData.id
                onClicked: root.studio.screenID = modelData.id
            }
        }
    }
    Text {
        objectName: "appNote"
        visible: root.chosenApp !== null
        width: parent.width
        wrapMode: Text.WordWrap
        text: root.chosenApp ? "Only " + root.chosenApp.title + "'s windows and sound are recorded. Other apps, notifications and your desktop stay out." : ""
        color: Theme.secondary
        font.pixelSize: 11
    }
}
