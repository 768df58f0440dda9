import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The recorder bar: close, the three pick tiles, the camera, microphone and system-sound
// buttons, recent recordings and the settings menu, on a dark glass strip at the bottom of its
// panel. The panel reaches higher than the strip so that menus and the recordings popover open
// above it; the window is shaped to the strip and whatever is open. Natively on Wayland the
// compositor gives a window every click within its bounds, whatever its shape, so while an area
// is picked there (`compact`) the panel holds the strip alone and what opens above it opens in a
// popup window of that room instead.
Item {
    id: bar
    required property DesktopLauncher launcher
    property bool masked: false
    readonly property bool alwaysMasked: true
    readonly property var studio: launcher.studio
    readonly property var launcherState: launcher.state
    // The desktop's picker chooses what is shared (Wayland), not the pointer.
    readonly property bool inPicker: studio ? studio.screenChosenInPicker : false
    property bool compact: false
    readonly property bool separateMenus: compact
    // The panel's size when it holds the strip alone (empty: the size it was given).
    readonly property size panelSize: separateMenus ? Qt.size(strip.width + 16, strip.height + strip.anchors.bottomMargin + 4)
                                                    : Qt.size(0, 0)

    // The chosen camera's name, "Camera" when it is not listed, "No camera" when the desktop
    // camera is off.
    readonly property string cameraTitle: {
        if (!launcher.cameraOn) return "No camera"
        const list = studio ? studio.cameras : []
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === studio.cameraID) return list[i].name
        return "Camera"
    }
    readonly property var chosenMicrophone: {
        const list = studio ? studio.microphones : []
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === studio.microphoneID) return list[i]
        return null
    }

    readonly property var maskRects: {
        const list = [Qt.rect(strip.x - 8, strip.y - 4, strip.width + 16, strip.height + 14)]
        if (separateMenus) return list
        for (const p of [cameraMenu, microphoneMenu, settingsMenu, recordings.popup]) {
            if (!p.visible) continue
            const o = p.parent.mapToItem(bar, p.x, p.y)
            list.push(Qt.rect(o.x - 4, o.y - 4, p.width + 8, p.height + 8))
        }
        return list
    }

    function pickTile(kind) {
        launcher.setPick(launcherState.pick === kind ? "none" : kind)
    }
    function popupMenu(menu, face) {
        Chrome.menuWillOpen()
        if (!separateMenus) {
            menu.popup(face, 0, -menu.implicitHeight - 6)
            return
        }
        const at = inRoom(face)
        menu.popup(at.x, at.y - menu.implicitHeight - 6)
    }
    // Where `item`'s origin lies in the room above the strip.
    function inRoom(item) {
        const p = item.mapToItem(null, 0, 0)
        return Qt.point(p.x + (room.width - bar.width) / 2, p.y + room.height)
    }

    // The room above the strip, shown while a menu or the popover is open in it (Wayland).
    Window {
        id: room
        flags: Qt.Popup | Qt.FramelessWindowHint
        color: "transparent"
        transientParent: bar.Window.window
        width: 980
        height: 440
        x: bar.Window.window ? bar.Window.window.x + bar.width / 2 - width / 2 : 0
        y: bar.Window.window ? bar.Window.window.y - height : 0
        visible: bar.separateMenus && (cameraMenu.visible || microphoneMenu.visible || settingsMenu.visible
                                       || recordings.popup.visible)
        // The compositor closes the room on a click elsewhere: what was open in it goes too.
        onVisibleChanged: if (!visible) for (const p of [cameraMenu, microphoneMenu, settingsMenu, recordings.popup]) p.close()
    }

    Keys.onEscapePressed: launcher.escape()

    Item {
        id: strip
        objectName: "strip"
        width: row.implicitWidth + 20
        height: row.implicitHeight + 16
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 7

        Glass { anchors.fill: parent; radius: 20 }
        MouseArea {
            Accessible.role: Accessible.ToolBar
            Accessible.name: "Recording bar"
            Accessible.description: "Drag to move"
            // The strip's background moves the panel.
            anchors.fill: parent
            property point pressed
            onPressed: (mouse) => pressed = Qt.point(mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                const w = bar.Window.window
                w.x += mouse.x - pressed.x
                w.y += mouse.y - pressed.y
            }
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4

            BarIconFace { objectName: "closeButton"; symbol: "xmark"; tip: "Close (Esc)"; onClicked: bar.launcher.close(true) }
            BarDivider {}
            BarTile {
                objectName: "displayTile"; title: "Display"; symbol: "menubar.dock.rectangle"
                selected: bar.launcherState.pick === "display"
                // The desktop's picker chose the display: nothing is pointed at.
                tip: !bar.inPicker ? DesktopRules.tileTip(title, selected)
                     : selected ? "The display chosen in the desktop's picker. Click again to stop."
                     : "Record the display chosen in the desktop's picker"
                onClicked: bar.pickTile("display")
            }
            BarTile {
                objectName: "windowTile"; title: "Window"; symbol: "macwindow"
                selected: bar.launcherState.pick === "window"
                offered: !bar.inPicker || (bar.studio ? bar.studio.screenWindowsOffered : false)
                tip: !offered ? "This desktop's screen sharing offers no single windows"
                     : bar.inPicker ? (selected ? "The window chosen in the desktop's picker. Click again to stop."
                                                : "Choose a window in the desktop's picker")
                     : DesktopRules.tileTip(title, selected)
                onClicked: bar.pickTile("window")
            }
            BarTile { objectName: "areaTile"; title: "Area"; symbol: "rectangle.dashed"; selected: bar.launcherState.pick === "area"; onClicked: bar.pickTile("area") }
            BarDivider {}
            BarDevice {
                id: cameraFace
                objectName: "cameraButton"
                symbol: bar.launcher.cameraOn ? "video" : "video.slash"
                title: bar.cameraTitle
                active: bar.launcher.cameraOn
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: "Camera"
                Accessible.description: bar.cameraTitle
                Accessible.onPressAction: bar.popupMenu(cameraMenu, cameraFace)
                TapHandler { onTapped: bar.popupMenu(cameraMenu, cameraFace) }
                HoverTip { text: "Camera" }
            }
            BarDevice {
                id: microphoneFace
                objectName: "microphoneButton"
                symbol: bar.chosenMicrophone ? "mic" : "mic.slash"
                title: bar.chosenMicrophone ? bar.chosenMicrophone.name : "No microphone"
                active: bar.chosenMicrophone !== null
                hasLevel: bar.chosenMicrophone !== null
                level: hasLevel && bar.studio ? bar.studio.meter.level : 0
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: "Microphone"
                Accessible.description: title
                Accessible.onPressAction: bar.popupMenu(microphoneMenu, microphoneFace)
                TapHandler { onTapped: bar.popupMenu(microphoneMenu, microphoneFace) }
                HoverTip { text: "Microphone" }
            }
            BarDevice {
                objectName: "systemAudioButton"
                readonly property bool on: bar.studio ? bar.studio.recordsSystemAudio : false
                symbol: on ? "speaker.wave.2" : "speaker.slash"
                title: on ? "System audio" : "No system audio"
                active: on
                Accessible.role: Accessible.CheckBox
                Accessible.name: "System audio"
                Accessible.checked: on
                Accessible.description: on ? "Recording your computer's sound. Click to turn off." : "Click to record your computer's sound too"
                Accessible.onPressAction: bar.studio.recordsSystemAudio = !bar.studio.recordsSystemAudio
                TapHandler { onTapped: bar.studio.recordsSystemAudio = !bar.studio.recordsSystemAudio }
                HoverTip {
                    text: parent.on ? "Recording your computer's sound. Click to turn off."
                                    : "Click to record your computer's sound too"
                }
            }
            BarDivider {}
            RecordingsButton {
                id: recordings
                objectName: "recordingsButton"
                launcher: bar.launcher
                room: bar.separateMenus ? room.contentItem : null
                placeInRoom: bar.inRoom
            }
            BarIconFace {
                id: settingsFace
                objectName: "settingsButton"
                symbol: "gearshape"
                chevron: true
                tip: "Recording settings"
                onClicked: bar.popupMenu(settingsMenu, settingsFace)
            }
        }
    }

    Menu {
        id: cameraMenu
        objectName: "cameraMenu"
        parent: bar.separateMenus ? room.contentItem : bar
        Instantiator {
            model: bar.studio ? bar.studio.cameras : []
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: bar.launcher.cameraOn && bar.studio.cameraID === modelData.id
                onTriggered: bar.launcher.chooseCamera(modelData.id)
            }
            onObjectAdded: (index, object) => cameraMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => cameraMenu.removeItem(object)
        }
        MenuSeparator {}
        MenuItem {
            text: "No camera"
            checkable: true
            checked: !bar.launcher.cameraOn
            onTriggered: bar.launcher.chooseNoCamera()
        }
    }
    Menu {
        id: microphoneMenu
        objectName: "microphoneMenu"
        parent: bar.separateMenus ? room.contentItem : bar
        Instantiator {
            model: bar.studio ? bar.studio.microphones : []
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: bar.studio.microphoneID === modelData.id
                onTriggered: bar.studio.microphoneID = modelData.id
            }
            onObjectAdded: (index, object) => microphoneMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => microphoneMenu.removeItem(object)
        }
        MenuSeparator {}
        MenuItem {
            text: "No microphone"
            checkable: true
            checked: bar.chosenMicrophone === null
            onTriggered: bar.studio.microphoneID = ""
        }
    }
    Menu {
        id: settingsMenu
        objectName: "settingsMenu"
        parent: bar.separateMenus ? room.contentItem : bar
        MenuItem {
            text: "Countdown before recording"
            checkable: true
            checked: bar.studio ? bar.studio.countdownEnabled : false
            onTriggered: bar.studio.countdownEnabled = checked
        }
        MenuItem {
            text: "Show pointer"
            checkable: true
            checked: bar.launcher.showsCursor
            onTriggered: bar.launcher.showsCursor = checked
        }
        MenuItem {
            text: "Camera preview"
            checkable: true
            checked: bar.studio ? bar.studio.showsCameraBubble : false
            onTriggered: bar.studio.showsCameraBubble = checked
        }
        MenuSeparator {}
        MenuItem {
            text: "Frame rate"
            enabled: false
        }
        MenuItem {
            text: "30 fps"
            checkable: true
            checked: bar.studio ? bar.studio.fps === 30 : false
            onTriggered: bar.studio.fps = 30
        }
        MenuItem {
            text: "60 fps"
            checkable: true
            checked: bar.studio ? bar.studio.fps === 60 : false
            onTriggered: bar.studio.fps = 60
        }
    }
}
