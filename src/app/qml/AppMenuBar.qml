import QtQuick
import QtQuick.Controls

// The window's menu bar. Titles, check marks and enabled states follow the studio and the open
// edit; every item acts through the window model and shows its keys. Bare Space and Backspace
// never act while a text field has the keyboard focus, and a focused text field keeps its own
// undo, so typing there is never taken for a command. Quit and Start / Stop Recording are
// application-wide: they also work from the recording HUD and the desktop launcher's panels
// while this window is hidden.
MenuBar {
    id: menus
    required property var studio
    required property var shell
    required property bool typing
    signal aboutRequested()

    // Each menu closes with Esc through its title (see CommandMenu).
    Component.onCompleted: {
        for (let i = 0; i < count; ++i) {
            const title = itemAt(i)
            if (title && title.menu) title.menu.barItem = title
        }
    }

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: quitCommand.trigger()
    }
    Shortcut {
        sequence: "Ctrl+R"
        context: Qt.ApplicationShortcut
        enabled: recordCommand.enabled
        onActivated: recordCommand.trigger()
    }
    // The other common redo keys.
    Shortcut {
        sequence: "Ctrl+Y"
        enabled: menus.shell.canRedo && !menus.typing
        onActivated: menus.shell.redo()
    }

    CommandMenu {
        objectName: "appMenu"
        title: "Brimvo Studio"
        Command { text: "About Brimvo Studio"; onTriggered: menus.aboutRequested() }
        Command { objectName: "checkForUpdates"; text: "Check for Updates\u2026"; onTriggered: menus.shell.checkForUpdates() }
        MenuSeparator {}
        Command {
            id: quitCommand
            objectName: "quit"
            text: "Quit Brimvo Studio"
            keys: "Ctrl+Q"; bindsKeys: false
            onTriggered: menus.shell.quit()
        }
    }
    CommandMenu {
        objectName: "editMenu"
        title: "Edit"
        Command {
            objectName: "undo"
            text: menus.shell.undoTitle
            keys: "Ctrl+Z"
            enabled: menus.shell.canUndo
            onTriggered: menus.shell.undo()
        }
        Command {
            objectName: "redo"
            text: menus.shell.redoTitle
            keys: "Ctrl+Shift+Z"
            enabled: menus.shell.canRedo
            onTriggered: menus.shell.redo()
        }
    }
    CommandMenu {
        objectName: "recordMenu"
        title: "Record"
        Command {
            id: recordCommand
            objectName: "toggleRecording"
            text: menus.shell.recordTitle
            keys: "Ctrl+R"; bindsKeys: false
            enabled: menus.shell.recordEnabled
            onTriggered: menus.shell.toggleRecording()
        }
        MenuSeparator {}
        Command {
            objectName: "mode_camera"
            text: "Camera Only"; keys: "Ctrl+1"; checkable: true
            checked: menus.studio.captureMode === "camera"; enabled: menus.shell.modesEnabled
            onTriggered: { menus.shell.chooseMode("camera"); checked = Qt.binding(() => menus.studio.captureMode === "camera") }
        }
        Command {
            objectName: "mode_dual"
            text: "Dual Screen"; keys: "Ctrl+2"; checkable: true
            checked: menus.studio.captureMode === "dual"; enabled: menus.shell.modesEnabled
            onTriggered: { menus.shell.chooseMode("dual"); checked = Qt.binding(() => menus.studio.captureMode === "dual") }
        }
        Command {
            objectName: "mode_desktop"
            text: "Desktop"; keys: "Ctrl+3"; checkable: true
            checked: menus.studio.captureMode === "desktop"
            enabled: menus.shell.modesEnabled && menus.shell.tabs.indexOf("desktop") >= 0
            onTriggered: { menus.shell.chooseMode("desktop"); checked = Qt.binding(() => menus.studio.captureMode === "desktop") }
        }
        MenuSeparator {}
        Command {
            text: "Swap Screen and Camera"; keys: "Ctrl+Alt+S"
            enabled: menus.shell.swapEnabled
            onTriggered: menus.shell.swapScreenAndCamera()
        }
        CommandMenu {
            objectName: "framingMenu"
            title: "Screen Framing"
            enabled: menus.shell.framingEnabled
            Repeater {
                model: [{ id: "fit", title: "Entire Screen" }, { id: "fill", title: "Zoomed" }, { id: "follow", title: "Follow Pointer" }]
                delegate: CommandItem {
                    required property var modelData
                    text: modelData.title
                    checkable: true
                    checked: menus.studio.screenFraming === modelData.id
                    onTriggered: { menus.shell.chooseScreenFraming(modelData.id); checked = Qt.binding(() => menus.studio.screenFraming === modelData.id) }
                }
            }
        }
        Command {
            text: "Mirror Camera"; keys: "Ctrl+Alt+M"; checkable: true
            checked: menus.shell.mirrorCamera
            onTriggered: { menus.shell.toggleMirrorCamera(); checked = Qt.binding(() => menus.shell.mirrorCamera) }
        }
        Command { text: "Reset Framing"; keys: "Ctrl+0"; onTriggered: menus.shell.resetFraming() }
    }
    CommandMenu {
        objectName: "clipMenu"
        title: "Clip"
        // Space is the editor page's own key (it plays anywhere on the page unless typing).
        Command {
            objectName: "playPause"
            text: "Play / Pause"; keys: "Space"; bindsKeys: false
            enabled: menus.shell.clipEnabled
            onTriggered: menus.shell.playPause()
        }
        Command {
            objectName: "split"
            text: "Split at Playhead"; keys: "Ctrl+B"
            enabled: menus.shell.clipEnabled
            onTriggered: menus.shell.splitAtPlayhead()
        }
        Command {
            objectName: "deleteSelection"
            text: "Delete Zoom, or Delete / Restore Clip"; keys: "Backspace"
            enabled: menus.shell.clipEnabled && !menus.typing
            onTriggered: menus.shell.deleteSelection()
        }
        MenuSeparator {}
        Command {
            objectName: "previousCut"
            text: "Previous Cut"; keys: "Ctrl+Left"
            enabled: menus.shell.clipEnabled
            onTriggered: menus.shell.previousCut()
        }
        Command {
            objectName: "nextCut"
            text: "Next Cut"; keys: "Ctrl+Right"
            enabled: menus.shell.clipEnabled
            onTriggered: menus.shell.nextCut()
        }
        MenuSeparator {}
        Command {
            objectName: "exportVideo"
            text: "Export Video\u2026"; keys: "Ctrl+E"
            enabled: menus.shell.clipEnabled
            onTriggered: menus.shell.exportVideo()
        }
    }
    CommandMenu {
        objectName: "viewMenu"
        title: "View"
        Command {
            text: "Show Device Frame"; keys: "Ctrl+Alt+D"; checkable: true
            checked: menus.studio.showDeviceFrame
            onTriggered: menus.studio.showDeviceFrame = checked
        }
        Command {
            text: "Show App Overlay"; keys: "Ctrl+Alt+O"; checkable: true
            checked: menus.studio.showPlatformOverlay
            onTriggered: menus.studio.showPlatformOverlay = checked
        }
    }
}
