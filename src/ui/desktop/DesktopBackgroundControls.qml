import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// What lies behind the recorded screen (wallpaper, gradient, colour or picture, and blur) and
// how the screen sits on it (padding, corners, inset, shadow). It never writes a model: every
// change reports a complete new style (a map with the style's JSON keys) and whether a slider
// or colour is still being dragged. `part` picks "all", "backdrop" or "frame".
Column {
    id: controls
    property var style: DesktopStyleRules.defaults
    property string part: "all"
    // The chosen wallpaper collection tab; the host keeps it ("wallpaperCollection").
    property string collection: "tessary"
    signal changed(var style, bool editing)
    signal collectionChosen(string collection)
    // Why a file dialog did not open (it cannot be built on this system); empty when it did.
    property string dialogProblem: ""
    function openDialog(dialog) {
        dialogProblem = dialog.open() ? "" : dialog.unavailableMessage
    }
    width: parent ? parent.width : 300
    spacing: 14

    readonly property string kind: style.backgroundKind
    readonly property string resolved: DesktopStyleRules.resolvedCollection(collection)
    property int wallpapersAdded: 0
    readonly property var items: { wallpapersAdded; return DesktopStyleRules.wallpapers(resolved) }

    function report(changes, editing) {
        const next = Object.assign({}, style)
        for (const key in changes) {
            if (changes[key] === undefined) delete next[key]
            else next[key] = changes[key]
        }
        changed(next, editing === true)
    }

    FormSection {
        visible: controls.part !== "frame"
        title: "Background"
        // The four kinds share the section's width: at 70 points each they ran past a narrow
        // column's edge, which cut off "Image".
        Row {
            id: kindRow
            width: parent.width
            spacing: 2
            Repeater {
                model: [["wallpaper", "Wallpaper"], ["gradient", "Gradient"], ["color", "Color"], ["image", "Image"]]
                delegate: Rectangle {
                    required property var modelData
                    objectName: "kind_" + modelData[0]
                    width: Math.min(70, (kindRow.width - 3 * kindRow.spacing) / 4); height: 24; radius: 6
                    color: controls.kind === modelData[0] ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.04)
                    Text { anchors.centerIn: parent; text: modelData[1]; color: Theme.primary; font.pixelSize: 11 }
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData[1]
                    Accessible.checked: controls.kind === modelData[0]
                    Accessible.onPressAction: controls.report({ backgroundKind: modelData[0] }, false)
                    MouseArea { anchors.fill: parent; onClicked: controls.report({ backgroundKind: modelData[0] }, false) }
                }
            }
        }

        // Wallpapers: collection tabs, random pick, the user's folder, the grid.
        Column {
            visible: controls.kind === "wallpaper"
            width: parent.width
            spacing: 10
            Row {
                spacing: 6
                Repeater {
                    model: [["tessary", "Studio"], ["macOS", "System"], ["mine", "Yours"]]
                    delegate: Rectangle {
                        required property var modelData
                        readonly property bool selected: controls.resolved === modelData[0]
                        objectName: "collection_" + modelData[0]
                        width: tabText.implicitWidth + 24; height: tabText.implicitHeight + 12; radius: height / 2
                        color: selected ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
                        border.width: 1; border.color: Qt.rgba(1, 1, 1, selected ? 0.25 : 0.1)
                        Text { id: tabText; anchors.centerIn: parent; text: modelData[1]; font.pixelSize: 12; font.weight: Font.DemiBold; color: parent.selected ? Theme.primary : Theme.secondary }
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData[1]
                        Accessible.checked: selected
                        MouseArea { anchors.fill: parent; onClicked: { controls.collection = modelData[0]; controls.collectionChosen(modelData[0]) } }
                    }
                }
            }
            Button {
                objectName: "randomWallpaper"
                width: parent.width
                text: "Pick random wallpaper"
                enabled: controls.items.length > 0
                onClicked: {
                    const id = DesktopStyleRules.randomWallpaper(controls.resolved, controls.style.wallpaper || "")
                    if (id !== "") controls.report({ backgroundKind: "wallpaper", wallpaper: id }, false)
                }
            }
            Row {
                visible: controls.resolved === "mine"
                spacing: 8
                Button { objectName: "addPictures"; text: "Add Pictures…"; onClicked: controls.openDialog(addDialog) }
                Text {
                    text: "Show Folder"; color: Theme.accent; font.pixelSize: 11
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: DesktopStyleRules.showWallpaperFolder()
                    MouseArea { anchors.fill: parent; onClicked: DesktopStyleRules.showWallpaperFolder() }
                }
            }
            Text {
                objectName: "addPicturesProblem"
                visible: controls.dialogProblem !== "" && controls.resolved === "mine"
                width: parent.width
                wrapMode: Text.WordWrap
                text: controls.dialogProblem
                color: Theme.record; font.pixelSize: 11
            }
            Text {
                visible: controls.resolved === "mine" && controls.items.length === 0
                text: "Add your own pictures once and use them on every video."
                color: Theme.secondary; font.pixelSize: 10
            }
            Text {
                visible: controls.resolved === "macOS"
                width: parent.width; wrapMode: Text.WordWrap
                text: "More of your desktop's wallpapers show up here once you've chosen them in Settings."
                color: Theme.secondary; font.pixelSize: 10
            }
            Grid {
                columns: 5
                spacing: 7
                Repeater {
                    model: controls.items
                    delegate: Item {
                        required property var modelData
                        readonly property bool selected: controls.style.wallpaper === modelData.id
                        objectName: "wallpaper_" + modelData.id
                        width: (controls.width - 20 - 28) / 5; height: 38
                        scale: hover.hovered ? 1.05 : 1
                        Behavior on scale { NumberAnimation { duration: 150 } }
                        Rectangle { anchors.fill: parent; radius: 7; color: Qt.rgba(1, 1, 1, 0.08) }
                        Image {
                            anchors.fill: parent
                            source: DesktopStyleRules.wallpaperSource(modelData.id)
                            sourceSize: Qt.size(192, 120)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            layer.enabled: true
                        }
                        Rectangle {
                            anchors.fill: parent; radius: 7; color: "transparent"
                            border.width: parent.selected ? 2.5 : 1
                            border.color: parent.selected ? Theme.accent : Qt.rgba(1, 1, 1, hover.hovered ? 0.4 : 0.12)
                        }
                        HoverHandler { id: hover }
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Accessible.checked: selected
                        MouseArea { anchors.fill: parent; onClicked: controls.report({ backgroundKind: "wallpaper", wallpaper: modelData.id }, false) }
                        HoverTip { text: modelData.title }
                    }
                }
            }
        }

        // Gradients.
        Grid {
            visible: controls.kind === "gradient"
            columns: 4
            spacing: 8
            Repeater {
                model: ["aurora", "sunset", "ocean", "mint", "candy", "graphite", "midnight", "paper"]
                delegate: Rectangle {
                    id: gradientTile
                    required property string modelData
                    readonly property var stops: DesktopStyleRules.gradientColors(modelData)
                    readonly property bool selected: controls.style.background === modelData
                    objectName: "gradient_" + modelData
                    width: (controls.width - 20 - 24) / 4; height: 40; radius: 8
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: gradientTile.stops[0] }
                        GradientStop { position: 1; color: gradientTile.stops[1] }
                    }
                    border.width: selected ? 2.5 : 1
                    border.color: selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.15)
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.charAt(0).toUpperCase() + modelData.slice(1)
                    Accessible.checked: selected
                    Accessible.onPressAction: controls.report({ background: modelData }, false)
                    MouseArea { anchors.fill: parent; onClicked: controls.report({ background: modelData }, false) }
                    HoverTip { text: modelData.charAt(0).toUpperCase() + modelData.slice(1) }
                }
            }
        }

        SwatchRow {
            visible: controls.kind === "color"
            color: controls.style.color ? Qt.rgba(controls.style.color.red, controls.style.color.green, controls.style.color.blue, 1) : Qt.rgba(0.12, 0.12, 0.16, 1)
            onChanged: (c, editing) => controls.report({ color: { red: c.r, green: c.g, blue: c.b, alpha: 1 } }, editing)
        }

        Column {
            visible: controls.kind === "image"
            width: parent.width
            spacing: 10
            Image {
                objectName: "backgroundPicture"
                visible: status === Image.Ready
                width: parent.width; height: 110
                // Read by the wallpaper provider, which refuses pipes and pictures of absurd
                // size and decodes at the size shown, off the interface's thread.
                source: controls.style.imagePath ? DesktopStyleRules.wallpaperSource(controls.style.imagePath) : ""
                sourceSize: Qt.size(Math.max(1, Math.round(width * 2)), 220)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: false
            }
            Row {
                spacing: 8
                Button {
                    objectName: "chooseImage"
                    text: controls.style.imagePath ? "Choose Another…" : "Choose Image…"
                    onClicked: controls.openDialog(imageDialog)
                }
                Button {
                    visible: !!controls.style.imagePath
                    text: "Remove"
                    onClicked: controls.report({ imagePath: undefined, backgroundKind: "wallpaper" }, false)
                }
            }
            Text {
                objectName: "chooseImageProblem"
                visible: controls.dialogProblem !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: controls.dialogProblem
                color: Theme.record; font.pixelSize: 11
            }
        }

        ValueSlider {
            visible: controls.kind !== "color"
            objectName: "blur"
            title: "Background blur"
            value: controls.style.blur
            unit: function(v) { return DesktopStyleRules.percentText(v) }
            onChanged: (v, editing) => controls.report({ blur: v }, editing)
        }
    }

    // The frame: preview, screen, inset, shadow.
    FormSection {
        visible: controls.part !== "backdrop"
        FramePreview { objectName: "framePreview"; style: controls.style }
    }
    FormSection {
        visible: controls.part !== "backdrop"
        title: "Screen"
        ValueSlider {
            objectName: "padding"
            title: "Padding"; from: 0; to: 0.16; hasReset: true; reset: DesktopStyleRules.defaults.padding
            value: controls.style.padding
            unit: function(v) { return DesktopStyleRules.paddingText(v) }
            onChanged: (v, editing) => controls.report({ padding: v }, editing)
        }
        ValueSlider {
            objectName: "roundedCorners"
            title: "Rounded corners"; from: 0; to: 48; hasReset: true; reset: DesktopStyleRules.defaults.cornerRadius
            value: controls.style.cornerRadius
            unit: function(v) { return DesktopStyleRules.pixelsText(v) }
            onChanged: (v, editing) => controls.report({ cornerRadius: v }, editing)
        }
        Row {
            spacing: 6
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: [0, 12, 16, 20, 26]
                delegate: OptionTile {
                    required property int modelData
                    objectName: "corner_" + modelData
                    width: 48; boxHeight: 40
                    title: String(modelData)
                    selected: Math.abs(controls.style.cornerRadius - modelData) < 0.5
                    art: Item {
                        anchors.fill: parent; clip: true
                        Rectangle {
                            x: 12; y: 12; width: 24; height: 24
                            radius: modelData * 0.75
                            color: "transparent"; border.width: 2.5; border.color: Theme.primary
                        }
                    }
                    onClicked: controls.report({ cornerRadius: modelData }, false)
                }
            }
        }
    }
    FormSection {
        visible: controls.part !== "backdrop"
        title: "Inset"
        Row {
            spacing: 8
            anchors.horizontalCenter: parent.horizontalCenter
            OptionTile {
                objectName: "insetNone"
                width: 90; boxHeight: 54; title: "None"
                selected: controls.style.inset !== true
                art: Rectangle { anchors.centerIn: parent; width: 44; height: 28; radius: 4; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6) }
                onClicked: controls.report({ inset: false }, false)
            }
            OptionTile {
                objectName: "insetInset"
                width: 90; boxHeight: 54; title: "Inset"
                selected: controls.style.inset === true
                art: Rectangle {
                    anchors.centerIn: parent; width: 48; height: 32; radius: 5
                    color: Qt.rgba(1, 1, 1, 0.3); border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.6)
                    Rectangle { anchors.fill: parent; anchors.margins: 3; radius: 3; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.7) }
                }
                onClicked: controls.report({ inset: true }, false)
            }
        }
    }
    FormSection {
        visible: controls.part !== "backdrop"
        title: "Shadow"
        ValueSlider {
            objectName: "strength"
            title: "Strength"; hasReset: true; reset: DesktopStyleRules.defaults.shadowAmount
            value: controls.style.shadowAmount
            unit: function(v) { return DesktopStyleRules.strengthText(v) }
            onChanged: (v, editing) => controls.report({ shadowAmount: v }, editing)
        }
        Row {
            spacing: 8
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: controls.style.shadowAmount > 0.01
            Repeater {
                model: [["classic", "Classic"], ["directional", "Directional"]]
                delegate: OptionTile {
                    required property var modelData
                    objectName: "shadow_" + modelData[0]
                    width: 90; boxHeight: 60; title: modelData[1]
                    selected: controls.style.shadowStyle === modelData[0]
                    art: Rectangle { anchors.centerIn: parent; width: 46; height: 30; radius: 5; color: Qt.rgba(1, 1, 1, 0.9) }
                    onClicked: controls.report({ shadowStyle: modelData[0] }, false)
                }
            }
        }
        FoldOut {
            visible: controls.style.shadowStyle === "directional"
            enabled: controls.style.shadowAmount > 0.01
            title: "Advanced shadow settings"
            ValueSlider {
                title: "Distance"; hasReset: true; reset: DesktopStyleRules.defaults.shadowDistance
                value: controls.style.shadowDistance
                unit: function(v) { return DesktopStyleRules.percentText(v) }
                onChanged: (v, editing) => controls.report({ shadowDistance: v }, editing)
            }
            ValueSlider {
                title: "Angle"; from: 0; to: 360; hasReset: true; reset: DesktopStyleRules.defaults.shadowAngle
                value: controls.style.shadowAngle
                unit: function(v) { return DesktopStyleRules.degreesText(v) }
                onChanged: (v, editing) => controls.report({ shadowAngle: v }, editing)
            }
            ValueSlider {
                title: "Blur"; hasReset: true; reset: DesktopStyleRules.defaults.shadowBlur
                value: controls.style.shadowBlur
                unit: function(v) { return DesktopStyleRules.percentText(v) }
                onChanged: (v, editing) => controls.report({ shadowBlur: v }, editing)
            }
        }
    }

    FileChooser {
        id: addDialog
        objectName: "addPicturesDialog"
        title: "Add Pictures…"
        multiple: true
        nameFilters: ["Pictures (*.heic *.jpg *.jpeg *.png *.tiff *.webp)"]
        onAccepted: {
            const id = DesktopStyleRules.addWallpapers(selectedFiles)
            controls.wallpapersAdded += 1
            if (id !== "") controls.report({ backgroundKind: "wallpaper", wallpaper: id }, false)
        }
    }
    FileChooser {
        id: imageDialog
        objectName: "chooseImageDialog"
        title: "Choose Image…"
        nameFilters: ["Pictures (*.heic *.jpg *.jpeg *.png *.tiff *.webp)"]
        onAccepted: controls.report({ imagePath: decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")), backgroundKind: "image" }, false)
    }
}
