import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The toolbar of the main window; its items follow the page (see MainWindowModel).
ToolBar {
    id: bar
    required property var studio
    required property var shell

    readonly property var tabTitles: ({
        desktop: { id: "desktop", title: "Desktop", symbol: "macwindow" },
        camera: { id: "camera", title: "Camera", symbol: "person.crop.rectangle" },
        dual: { id: "dual", title: "Dual", symbol: "rectangle.split.1x2" },
        library: { id: "library", title: "My Recordings", symbol: "square.grid.2x2" }
    })

    height: 52
    background: Rectangle {
        color: "#202023"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Qt.rgba(0, 0, 0, 0.6) }
    }

    // Title and subtitle, leading.
    RowLayout {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        ToolButton {
            objectName: "backButton"
            Accessible.name: "My Recordings"
            Accessible.description: "Back to My Recordings"
            visible: bar.shell.showsBack
            focusPolicy: Qt.NoFocus
            contentItem: Row {
                spacing: 5
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.left"; size: 12 }
                Label { anchors.verticalCenter: parent.verticalCenter; text: "My Recordings"; font.pixelSize: 13 }
            }
            BarTip { text: "Back to My Recordings"; shown: parent.hovered }
            onClicked: bar.shell.backToLibrary()
        }
        Column {
            Label {
                objectName: "windowTitle"
                text: bar.shell.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "#f5f5f7"
            }
            Label {
                objectName: "windowSubtitle"
                text: bar.shell.subtitle
                font.pixelSize: 11
                color: "#a0a0a8"
            }
        }
    }

    // The mode tabs and the format picker, centred.
    Row {
        anchors.centerIn: parent
        spacing: 12

        IconTabs {
            id: modeTabs
            objectName: "modeTabs"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.shell.showsModeTabs
            enabled: bar.shell.tabsEnabled
            items: bar.shell.tabs.map(name => bar.tabTitles[name])
            selection: bar.shell.tab
            onSelected: (id) => bar.shell.selectTab(id)
            HoverHandler { id: tabsHover }
            BarTip { objectName: "modeTabsTip"; text: "Camera only, screen and camera split for phones, or your screen with a camera bubble"; shown: tabsHover.hovered; delay: 900 }
        }

        Row {
            id: formatPicker
            objectName: "formatPicker"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.shell.showsFormatPicker
            enabled: bar.shell.tabsEnabled
            opacity: enabled ? 1 : 0.5
            width: 170
            Repeater {
                model: [
                    { id: "vertical", title: "9:16", symbol: "iphone", tip: "Vertical 9:16 for TikTok, Shorts and Reels" },
                    { id: "landscape", title: "16:9", symbol: "desktopcomputer", tip: "Landscape 16:9 for LinkedIn, YouTube and the web" }
                ]
                delegate: AbstractButton {
                    id: segment
                    required property var modelData
                    readonly property bool current: bar.studio.canvasFormat === modelData.id
                    objectName: "format_" + modelData.id
                    Accessible.name: modelData.title
                    Accessible.description: modelData.tip
                    Accessible.checkable: true
                    Accessible.checked: current
                    width: 85
                    height: 26
                    focusPolicy: Qt.NoFocus
                    background: Rectangle {
                        radius: 6
                        color: segment.current ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, segment.hovered ? 0.07 : 0.03)
                    }
                    contentItem: Row {
                        spacing: 5
                        leftPadding: (segment.width - implicitWidth) / 2
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: segment.modelData.symbol; size: 12 }
                        Label { anchors.verticalCenter: parent.verticalCenter; text: segment.modelData.title; font.pixelSize: 12 }
                    }
                    BarTip { text: segment.modelData.tip; shown: segment.hovered }
                    onClicked: bar.shell.chooseFormat(modelData.id)
                }
            }
        }
    }

    // Export and the inspector button, trailing.
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Button {
            objectName: "exportButton"
            visible: bar.shell.showsExport
            highlighted: true
            focusPolicy: Qt.TabFocus
            leftPadding: 14
            rightPadding: 14
            contentItem: Row {
                spacing: 6
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; anchors.verticalCenterOffset: -1; symbol: "square.and.arrow.up"; size: 12 }
                Label { anchors.verticalCenter: parent.verticalCenter; text: "Export"; font.pixelSize: 13; font.weight: Font.DemiBold }
            }
            Accessible.name: "Export"
            BarTip { text: "Export the edited video (Ctrl+E)"; shown: parent.hovered }
            onClicked: bar.shell.exportVideo()
        }
        Loader {
            objectName: "presetBarSlot"
            anchors.verticalCenter: parent.verticalCenter
            active: bar.shell.showsPresets
            visible: active
            source: bar.shell.presetsUrl
        }
        ToolButton {
            objectName: "inspectorButton"
            visible: bar.shell.showsInspectorButton
            focusPolicy: Qt.NoFocus
            contentItem: SymbolIcon { symbol: "sidebar.trailing"; size: 16 }
            Accessible.name: "Inspector"
            BarTip { text: bar.shell.showInspector ? "Hide Inspector" : "Show Inspector"; shown: parent.hovered }
            onClicked: bar.shell.toggleInspector()
        }
    }
}
