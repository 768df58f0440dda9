import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The editor's inspector column: the rail of panes, the shown pane's heading and page tabs, and
// its page. Selecting anything on the timeline turns to the "Clip & Zoom" pane; Esc deselects
// (except while cutting, where Esc stops the cut tool).
Item {
    id: view
    required property EditorModel editor
    readonly property EditorInspector shell: inspector
    // The body of a pane's page; null for pages this column does not draw yet.
    function pageFor(pane, index) {
        if (pane === "clip") return clipPage
        if (pane === "background") return [wallpaperPage, framePage, privacySection][index] || null
        if (pane === "cursor") return cursorPane
        if (pane === "camera" && editor.isDesktop && index < 2) return [bubblePage, cameraStyleSection][index]
        if (pane === "camera" && index === (editor.isDesktop ? 2 : 0)) return lookSection
        if (pane === "split") return dividerSection
        if (pane === "audio") return index === 1 ? musicSection : voiceSection
        return null
    }

    EditorInspector { id: inspector; editor: view.editor }

    Rectangle { anchors.fill: parent; color: Theme.inspector }
    InspectorRail {
        id: rail
        objectName: "inspectorRail"
        height: parent.height
        panes: inspector.panes
        reserved: ["clip"]
        selection: inspector.pane
        edited: inspector.edited
        onSelect: (id) => inspector.selectPane(id)
    }
    Rectangle { x: rail.width; width: 1; height: parent.height; color: Theme.separator }

    Item {
        id: stack
        x: rail.width + 1
        width: parent.width - x
        height: parent.height
        clip: true
        // A pane turns in as a whole (heading, tabs and page) like the face of a cube, towards
        // the side the rail moved; a page turns in below the pane's heading the same way.
        property string shownPane: inspector.pane
        onShownPaneChanged: paneCube.turn(inspector.forward)
        Item {
            id: paneFace
            width: parent.width
            height: parent.height
            // The captions pane shows its own title and pages.
            Loader {
                objectName: "captionsPaneLoader"
                width: parent.width
                height: parent.height
                active: inspector.pane === "captions"
                sourceComponent: CaptionsPane { editor: view.editor }
            }
            Column {
                id: paneColumn
                objectName: "inspectorPane"
                visible: inspector.pane !== "captions"
                width: parent.width
                PaneTitle {
                    objectName: "paneTitle"
                    width: parent.width
                    title: inspector.title
                    subtitle: inspector.subtitle
                }
                Item {
                    width: parent.width
                    height: tabs.visible ? tabs.height + 10 : 0
                    SubpageTabs {
                        id: tabs
                        objectName: "paneTabs"
                        visible: inspector.tabs.length >= 2
                        x: 16; y: 10
                        width: parent.width - 32
                        tabs: inspector.tabs
                        selection: inspector.page
                        onSelect: (i) => inspector.selectTab(i)
                    }
                }
                Item {
                    id: pageArea
                    width: parent.width
                    height: stack.height - y
                    clip: true
                    property string pane: inspector.pane
                    readonly property string key: inspector.pane + "/" + inspector.page
                    onKeyChanged: {
                        if (pane === inspector.pane) pageCube.turn(inspector.pageForward)
                        pane = inspector.pane
                    }
                    Loader {
                        id: page
                        objectName: "pageLoader"
                        width: parent.width
                        height: parent.height
                        sourceComponent: view.pageFor(inspector.pane, inspector.page)
                    }
                    CubeTurn { id: pageCube; objectName: "pageCube"; face: page }
                }
            }
        }
        CubeTurn { id: paneCube; objectName: "paneCube"; face: paneFace }
    }

    Component { id: clipPage; ClipPage { editor: view.editor; shell: inspector } }
    Component { id: lookSection; LookSection { editor: view.editor; shell: inspector } }
    Component { id: dividerSection; DividerSection { editor: view.editor } }
    Component { id: voiceSection; VoiceSection { editor: view.editor } }
    Component { id: musicSection; MusicSection { editor: view.editor } }
    Component { id: wallpaperPage; BackgroundPage { editor: view.editor; part: "backdrop" } }
    Component { id: framePage; BackgroundPage { editor: view.editor; part: "frame" } }
    Component { id: privacySection; PrivacySection { editor: view.editor } }
    Component { id: cursorPane; CursorPane { editor: view.editor; page: inspector.page } }
    Component { id: bubblePage; BubblePage { editor: view.editor } }
    Component { id: cameraStyleSection; CameraStyleSection { editor: view.editor } }

    Shortcut {
        sequence: "Esc"
        enabled: inspector.canDeselect
        onActivated: inspector.deselect()
    }
}
