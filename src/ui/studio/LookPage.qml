import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The "Camera Look" pane: the look picker on the live camera look. Every look it reports goes
// to the studio at once, so the preview follows the sliders while they move. A recent camera
// still feeds the picker's thumbnails: asked for every 0.3 s until the camera gives one, then
// every 3 s, and at once when the chosen camera changes.
PageScroll {
    id: lookPage
    required property StudioPage page
    property var cameraStill

    FormSection {
        LookPicker {
            objectName: "lookPicker"
            width: parent.width
            look: lookPage.page.look
            picture: lookPage.cameraStill
            store: lookPage.page.preferences
            onChanged: (look, editing) => lookPage.page.setLook(look)
        }
    }

    Timer {
        id: stillTask
        running: lookPage.visible
        repeat: true
        triggeredOnStart: true
        interval: lookPage.cameraStill ? 3000 : 300
        onTriggered: {
            const still = lookPage.page.cameraStill()
            if (still)
                lookPage.cameraStill = still
        }
    }
    Connections {
        target: lookPage.page.studio
        function onCameraIDChanged() { stillTask.restart() }
    }
}
