import QtQuick
import QtQuick.Controls

// The window's menu bar. Titles, check marks and enabled states follow the studio; every item
// acts through the window model. Bare Space and Backspace never act while a text field has
// the keyboard focus, so typing there is never taken for a command.
MenuBar {
    id: menus
    required property var studio
    required property var shell
    required property bool typing
    signal aboutRequested()

    Menu {
        title: "Brimvo Studio"
        Action { text: "About Brimvo Studio"; onTriggered: menus.aboutRequested() }
        Action { objectName: "checkForUpdates"; text: "Check for Updates\u2026"; onTriggered: menus.shell.checkForUpdates() }
        MenuSeparator {}
        Action { text: "Quit Brimvo Studio"; shortcut: StandardKey.Quit; onTriggered: menus.shell.quit() }
    }
    Menu {
        title: "Record"
        Action {
            objectName: "toggleRecording"
            text: menus.shell.recordTitle
            shortcut: "Ctrl+R"
            enabled: menus.shell.recordEnabled
            onTriggered: menus.shell.toggleRecording()
        }
        MenuSeparator {}
        Action {
            text: "Camera Only"; shortcut: "Ctrl+1"; checkable: true
            checked: menus.studio.captureMode === "camera"; enabled: menus.shell.modesEnabled
            onTriggered: { menus.shell.chooseMode("camera"); checked = Qt.binding(() => menus.studio.captureMode === "camera") }
        }
        Action {
            text: "Dual Screen"; shortcut: "Ctrl+2"; checkable: true
            checked: menus.studio.captureMode === "dual"; enabled: menus.shell.modesEnabled
            onTriggered: { menus.shell.chooseMode("dual"); checked = Qt.binding(() => menus.studio.captureMode === "dual") }
        }
        Action {
            text: "Desktop"; shortcut: "Ctrl+3"; checkable: true
            checked: menus.studio.captureMode === "desktop"
            enabled: menus.shell.modesEnabled && menus.shell.tabs.indexOf("desktop") >= 0
            onTriggered: { menus.shell.chooseMode("desktop"); checked = Qt.binding(() => menus.studio.captureMode === "desktop") }
        }
        MenuSeparator {}
        Action {
            text: "Swap Screen and Camera"; shortcut: "Ctrl+Alt+S"
            enabled: menus.shell.swapEnabled
            onTriggered: menus.shell.swapScreenAndCamera()
        }
        Menu {
            title: "Screen Framing"
            enabled: menus.shell.framingEnabled
            Repeater {
                model: [{ id: "fit", title: "Entire Screen" }, { id: "fill", title: "Zoomed" }, { id: "follow", title: "Follow Pointer" }]
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.title
                    checkable: true
                    checked: menus.studio.screenFraming === modelData.id
                    onTriggered: { menus.shell.chooseScreenFraming(modelData.id); checked = Qt.binding(() => menus.studio.screenFraming === modelData.id) }
                }
            }
        }
        Action {
            text: "Mirror Camera"; shortcut: "Ctrl+Alt+M"; checkable: true
            checked: menus.shell.mirrorCamera
            onTriggered: { menus.shell.toggleMirrorCamera(); checked = Qt.binding(() => menus.shell.mirrorCamera) }
        }
        Action { text: "Reset Framing"; shortcut: "Ctrl+0"; onTriggered: menus.shell.resetFraming() }
    }
    Menu {
        title: "Clip"
        enabled: menus.shell.clipEnabled
        Action { text: "Play / Pause"; shortcut: "Space"; enabled: menus.shell.clipEnabled && !menus.typing }
        Action { text: "Split at Playhead"; shortcut: "Ctrl+B"; enabled: menus.shell.clipEnabled }
        Action { text: "Delete Zoom, or Delete / Restore Clip"; shortcut: "Backspace"; enabled: menus.shell.clipEnabled && !menus.typing }
        MenuSeparator {}
        Action { text: "Previous Cut"; shortcut: "Ctrl+Left"; enabled: menus.shell.clipEnabled }
        Action { text: "Next Cut"; shortcut: "Ctrl+Right"; enabled: menus.shell.clipEnabled }
        MenuSeparator {}
        Action { text: "Export Video\u2026"; shortcut: "Ctrl+E"; enabled: menus.shell.clipEnabled; onTriggered: menus.shell.exportVideo() }
    }
    Menu {
        title: "View"
        Action {
            text: "Show Device Frame"; shortcut: "Ctrl+Alt+D"; checkable: true
            checked: menus.studio.showDeviceFrame
            onTriggered: menus.studio.showDeviceFrame = checked
        }
        Action {
            text: "Show App Overlay"; shortcut: "Ctrl+Alt+O"; checkable: true
            checked: menus.studio.showPlatformOverlay
            onTriggered: menus.studio.showPlatformOverlay = checked
        }
    }
}
