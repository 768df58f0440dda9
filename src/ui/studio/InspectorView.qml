import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The studio's inspector: a rail of five panes (screen, camera, sound, camera look, recording)
// and the chosen pane's page. The choice is remembered as "recordPane"; in camera mode the
// screen pane leaves the rail and the camera page shows instead, until the mode changes back.
Item {
    id: inspector
    required property StudioPage page
    property string stored: validPane(page.preference("recordPane", "screen"))
    property bool forward: true

    readonly property var allPanes: [
        {id: "screen", title: "Screen", symbol: "display", subtitle: "What you record and how it fills the frame"},
        {id: "camera", title: "Camera", symbol: "video", subtitle: "Your camera and how it's framed"},
        {id: "sound", title: "Sound", symbol: "waveform", subtitle: "Your voice and your computer's sound"},
        {id: "look", title: "Camera Look", symbol: "camera.filters", subtitle: "Light and color for your face"},
        {id: "output", title: "Recording", symbol: "gearshape", subtitle: "Quality, format and preview"}]
    readonly property var panes: allPanes.filter(p => p.id !== "screen" || page.mode !== "camera")
    readonly property string pane: panes.some(p => p.id === stored) ? stored : "camera"
    readonly property var paneInfo: allPanes.find(p => p.id === pane)

    function validPane(id) { return ["screen", "camera", "sound", "look", "output"].indexOf(id) >= 0 ? id : "screen" }
    function indexOf(id) { const i = panes.findIndex(p => p.id === id); return i < 0 ? 0 : i }
    function choose(id) {
        if (id === pane) return
        forward = indexOf(pane) < indexOf(id)
        stored = id
        page.setPreference("recordPane", id)
    }

    Rectangle { anchors.fill: parent; color: Theme.inspector }
    InspectorRail {
        id: rail
        objectName: "inspectorRail"
        height: parent.height
        panes: inspector.panes
        selection: inspector.pane
        edited: ({sound: inspector.page.studio ? inspector.page.studio.recordsSystemAudio : false,
                  look: inspector.page.lookEdited})
        onSelect: (id) => inspector.choose(id)
    }
    Rectangle { x: rail.width; width: 1; height: parent.height; color: Theme.separator }
    Item {
        id: stack
        x: rail.width + 1
        width: parent.width - x
        height: parent.height
        clip: true
        Column {
            id: pageColumn
            objectName: "inspectorPage"
            width: parent.width
            PaneTitle { width: parent.width; title: inspector.paneInfo.title; subtitle: inspector.paneInfo.subtitle }
            Loader {
                id: loader
                objectName: "pageLoader"
                width: parent.width
                height: stack.height - y
                sourceComponent: ({screen: screenPage, camera: cameraPage, sound: soundPage, look: lookPage, output: outputPage})[inspector.pane]
            }
        }
        // The pane turns in like the face of a cube, from the side the rail moved towards.
        property string shownPane: inspector.pane
        onShownPaneChanged: cube.turn(inspector.forward)
        CubeTurn { id: cube; objectName: "paneCube"; face: pageColumn }
    }

    Component { id: screenPage; ScreenPage { page: inspector.page } }
    Component { id: cameraPage; CameraPage { page: inspector.page } }
    Component { id: soundPage; SoundPage { page: inspector.page } }
    Component { id: lookPage; LookPage { page: inspector.page } }
    Component { id: outputPage; OutputPage { page: inspector.page } }
}
