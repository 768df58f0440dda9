import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Studio
// The desktop views' module links this one: the application and the tests link its plugin.
import Tessary.Ui.Desktop

// What the screen panel records (a display, one app's windows or one window), how it fills its
// panel, how screen and camera share the vertical canvas, and the pointer. Each visit opens on
// the list that holds the current source and reloads the sources.
PageScroll {
    id: screenPage
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property bool denied: studio !== null && studio.screenAccess === "denied"
    readonly property bool idle: page.phase === "idle"
    property string kind: page.preference("screenSourceKind", "display")

    function setKind(k) {
        kind = k
        page.setPreference("screenSourceKind", k)
    }
    function kindOf(id) {
        for (const o of studio.screenOptions)
            if (o.id === id) return o.kind
        return ""
    }
    // The display tile moves an app or window choice to the first display.
    function chooseKind(k) {
        setKind(k)
        if (k !== "display" || !studio || studio.screenID === "") return
        const current = kindOf(studio.screenID)
        if (current === "" || current === "display") return
        const first = studio.screenOptions.find(o => o.kind === "display")
        studio.screenID = first ? first.id : ""
    }
    Component.onCompleted: {
        if (!studio || denied) return
        studio.refreshScreenSources()
        const current = studio.screenID !== "" ? kindOf(studio.screenID) : ""
        setKind(current !== "" ? current : "display")
    }

    FormSection {
        visible: screenPage.denied
        Column {
            width: parent.width
            spacing: 8
            Row {
                spacing: 6
                SymbolIcon { width: 14; height: 14; symbol: "exclamationmark.triangle.fill"; color: Theme.warning }
                Text { text: "Screen recording is off for Brimvo Studio"; color: Theme.primary; font.pixelSize: 12 }
            }
            Button { text: "Open Settings"; onClicked: screenPage.page.openSettings("screen") }
        }
    }

    FormSection {
        id: sourceSection
        objectName: "sourceSection"
        visible: !screenPage.denied
        enabled: screenPage.idle
        Item {
            width: parent.width; height: 18
            Text { text: "Record"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
            SymbolIcon {
                objectName: "refreshSources"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                width: 12; height: 12
                symbol: "arrow.clockwise"
                color: Theme.secondary
                HoverTip { text: "Refresh apps and windows" }
                Accessible.role: Accessible.Button
                Accessible.name: "Refresh apps and windows"
                Accessible.onPressAction: screenPage.studio.refreshScreenSources()
                TapHandler { onTapped: screenPage.studio.refreshScreenSources() }
            }
        }
        // On Wayland the desktop's own picker chooses the display or window: the studio shows
        // the chosen one and offers to ask again.
        readonly property bool picker: screenPage.studio !== null && screenPage.studio.screenChosenInPicker
        Row {
            spacing: 8
            width: parent.width
            visible: !sourceSection.picker
            Repeater {
                model: [["Display", "display", "display"], ["App", "app.dashed", "app"], ["Window", "macwindow", "window"]]
                OptionTile {
                    required property var modelData
                    objectName: "kind_" + modelData[2]
                    width: (parent.width - 16) / 3
                    boxHeight: 44
                    title: modelData[0]; symbol: modelData[1]
                    selected: screenPage.kind === modelData[2]
                    onClicked: screenPage.chooseKind(modelData[2])
                }
            }
        }
        Loader {
            width: parent.width
            sourceComponent: sourceSection.picker || screenPage.kind === "display" ? displayGrid
                             : screenPage.kind === "app" ? appGrid : windowList
        }
        Row {
            visible: sourceSection.picker && screenPage.studio.screenChoiceHelps
            width: parent.width
            spacing: 8
            Button {
                objectName: "chooseAgain"
                text: "Choose again"
                onClicked: screenPage.studio.chooseScreenAgain()
            }
            Text {
                width: parent.width - x
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap
                text: screenPage.studio && screenPage.studio.screenWindowsOffered
                      ? "Your desktop asks which display or window to record."
                      : "Your desktop asks which display to record."
                color: Theme.secondary; font.pixelSize: 11
            }
        }
        Text {
            objectName: "screenError"
            visible: screenPage.studio !== null && screenPage.studio.screenError !== ""
            width: parent.width; wrapMode: Text.WordWrap
            text: screenPage.studio ? screenPage.studio.screenError : ""
            color: Theme.secondary; font.pixelSize: 11
        }
    }

    FormSection {
        title: "Framing"
        visible: !screenPage.denied
        Row {
            spacing: 8
            width: parent.width
            Repeater {
                model: [["fit", "Entire Screen", "arrow.down.right.and.arrow.up.left"],
                        ["fill", "Zoomed", "plus.magnifyingglass"],
                        ["follow", "Follow Pointer", "cursorarrow.motionlines"]]
                OptionTile {
                    required property var modelData
                    width: (parent.width - 16) / 3
                    boxHeight: 52
                    title: modelData[1]; symbol: modelData[2]
                    selected: screenPage.page.framingTitle === modelData[1]
                    onClicked: screenPage.page.setScreenFraming(modelData[0])
                }
            }
        }
        Text {
            width: parent.width; wrapMode: Text.WordWrap
            color: Theme.secondary; font.pixelSize: 11
            text: ({"Entire Screen": "Shows the whole screen. Small text may be hard to read on a phone.",
                    "Zoomed": "Fills its half. Drag in the preview to choose what shows.",
                    "Follow Pointer": "Glides to wherever your pointer goes. Best for big screens."})[screenPage.page.framingTitle] || ""
        }
        ZoomRow { page: screenPage.page; panel: "screen"; enabled: !screenPage.page.followPointer }
    }

    FormSection {
        title: "Layout"
        objectName: "layoutSection"
        visible: !screenPage.denied && screenPage.page.mode === "dual"
        Row {
            spacing: 8
            width: parent.width
            Repeater {
                model: [["Screen on top", true], ["Camera on top", false]]
                OptionTile {
                    required property var modelData
                    objectName: modelData[1] ? "screenOnTop" : "cameraOnTop"
                    width: (parent.width - 8) / 2
                    boxHeight: 74
                    title: modelData[0]
                    selected: screenPage.page.screenOnTop === modelData[1]
                    onClicked: screenPage.page.setScreenOnTop(modelData[1])
                    art: PhoneDiagram {
                        anchors.centerIn: parent
                        screenOnTop: modelData[1]
                        split: screenPage.page.screenShare
                    }
                }
            }
        }
        Item {
            width: parent.width; height: 28
            Text { text: "Screen size"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                id: share
                objectName: "screenShare"
                Accessible.name: "Screen size"
                x: 80; width: parent.width - 80 - 40
                anchors.verticalCenter: parent.verticalCenter
                from: 0.2; to: 0.8
                value: screenPage.page.screenShare
                focusPolicy: Qt.NoFocus
                onMoved: screenPage.page.setScreenShare(value)
            }
            Text {
                objectName: "screenSharePercent"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                width: 36; horizontalAlignment: Text.AlignRight
                text: Chrome.percent(screenPage.page.screenShare)
                color: Theme.secondary; font.pixelSize: 12
            }
        }
    }

    // In desktop mode the backdrop and frame of the recorded screen stand where the dual layout
    // is; the desktop controls bring their own sections.
    DesktopBackgroundControls {
        objectName: "desktopBackground"
        visible: !screenPage.denied && screenPage.page.mode === "desktop"
        width: parent ? parent.width : 300
        part: "all"
        style: screenPage.page.desktopStyle
        collection: screenPage.page.preference("wallpaperCollection", "tessary")
        onChanged: (style, editing) => screenPage.page.setDesktopStyle(style)
        onCollectionChosen: (chosen) => screenPage.page.setPreference("wallpaperCollection", chosen)
    }

    FormSection {
        title: "Pointer"
        visible: !screenPage.denied
        ToggleRow {
            objectName: "showPointer"
            width: parent.width
            text: "Show pointer"
            symbol: "cursorarrow"
            subtitle: screenPage.studio && !screenPage.studio.pointerRestylable
                      ? "On Wayland the desktop draws the pointer into the recording, so it cannot be restyled, resized or hidden later."
                      : "Restyle, resize or hide it later in the editor."
            checked: screenPage.page.showsCursor
            onToggled: (on) => screenPage.page.setShowsCursor(on)
        }
        ToggleRow {
            objectName: "hideSelf"
            width: parent.width
            readonly property bool possible: !screenPage.studio || screenPage.studio.ownWindowsHideable
            text: "Hide Brimvo Studio from capture"
            symbol: "eye.slash"
            enabled: possible
            subtitle: possible ? "" : "On Wayland, Brimvo Studio's own windows cannot be kept out of a screen recording."
            checked: possible && screenPage.page.hideSelf
            onToggled: (on) => screenPage.page.setHideSelf(on)
        }
    }

    Component { id: displayGrid; DisplayGrid { page: screenPage.page; width: parent ? parent.width : 0 } }
    Component { id: appGrid; AppGrid { page: screenPage.page } }
    Component { id: windowList; WindowList { page: screenPage.page } }
}
