import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The plus menu of the transport bar: a zoom, fullscreen stretches, layouts and transitions at
// the playhead, and the music and captions panes of the inspector. "z" and "f" work from the
// keyboard while no text field has it. Every addition unfolds the timeline first, so the new
// item's lane shows.
ToolButton {
    id: root
    required property EditorPage page
    required property Item view
    symbol: "plus"
    tip: "Add zoom, fullscreen, music…"
    onClicked: menu.popup(root, 0, root.height)

    function add(action) {
        if (root.view.folded) root.view.folded = false
        action()
    }

    Shortcut {
        sequence: "Z"
        enabled: !root.view.typing && root.page.editor !== null
        onActivated: root.add(() => root.page.addZoomAtPlayhead())
    }
    Shortcut {
        sequence: "F"
        enabled: !root.view.typing && root.page.editor !== null
        onActivated: root.add(() => root.page.addLayoutAtPlayhead("screen"))
    }

    Menu {
        id: menu
        MenuItem { text: "Zoom"; onTriggered: root.add(() => root.page.addZoomAtPlayhead()) }
        MenuItem {
            text: "Fullscreen Screen"; visible: root.page.canFullscreen; height: visible ? implicitHeight : 0
            onTriggered: root.add(() => root.page.addLayoutAtPlayhead("screen"))
        }
        MenuItem {
            text: "Fullscreen Camera"; visible: root.page.canFullscreen; height: visible ? implicitHeight : 0
            onTriggered: root.add(() => root.page.addLayoutAtPlayhead("camera"))
        }
        Menu {
            id: layouts
            title: "Layout"
            enabled: root.page.canAddScenes
            Repeater {
                model: root.page.sceneKinds
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.title
                    onTriggered: root.add(() => root.page.addSceneAtPlayhead(modelData.raw))
                }
            }
        }
        Menu {
            title: "Transition"
            MenuItem {
                text: "On the Nearest Cut"
                enabled: root.page.segments.length >= 2
                onTriggered: root.add(() => root.page.addTransitionNear(root.page.editor.clock.sourceTime))
            }
            MenuItem { text: "At the Start of the Video"; onTriggered: root.add(() => root.page.addTransition("start", "", "")) }
            MenuItem { text: "At the End of the Video"; onTriggered: root.add(() => root.page.addTransition("end", "", "")) }
        }
        MenuSeparator {}
        MenuItem { text: "Music…"; onTriggered: root.view.pane = "audio" }
        MenuItem { text: "Captions…"; onTriggered: root.view.pane = "captions" }
    }
}
