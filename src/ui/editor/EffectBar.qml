import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// One zoom, fullscreen stretch or layout on its effect row: a click selects it and moves the
// playhead there; dragging the body moves it between its neighbours (after 3 points sideways);
// dragging a grip moves that end, never shorter than the kind's minimum. Every movement is sent
// live and the release commits once. A right click deletes it or switches what it shows.
Item {
    id: root
    objectName: region.kind + "Bar"
    required property var region
    required property EditorPage page
    required property Item timeline
    required property Item space
    readonly property EditorModel editor: page.editor
    readonly property string kind: region.kind
    readonly property real span: (region.end - region.start) * timeline.metrics.scale
    readonly property bool selected: editor !== null && (kind === "zoom" ? editor.selectedZoom
                                     : kind === "layout" ? editor.selectedLayout : editor.selectedScene) === region.id
    readonly property var gradients: ({
        zoom: [Qt.rgba(0.33, 0.27, 0.93, 1), Qt.rgba(0.49, 0.44, 1.0, 1)],
        layout: [Qt.rgba(0.05, 0.50, 0.55, 1), Qt.rgba(0.16, 0.74, 0.74, 1)],
        scene: [Qt.rgba(0.78, 0.22, 0.50, 1), Qt.rgba(0.97, 0.45, 0.68, 1)] })
    property var origin: null   // {start, end} when the running drag began

    x: timeline.xOf(region.start) + 1.5
    width: Math.max(span - 3, 10)
    height: 28

    Rectangle {
        anchors.fill: parent
        radius: 8
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: root.gradients[root.kind][0] }
            GradientStop { position: 1; color: root.gradients[root.kind][1] }
        }
        readonly property real shade: root.kind === "zoom" ? 0
            : root.timeline.metrics.scale * Math.min((root.region.end - root.region.start) * 0.5, root.region.ramp)
        Rectangle {
            visible: parent.shade > 0
            width: parent.shade; height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.28) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            visible: parent.shade > 0
            anchors.right: parent.right
            width: parent.shade; height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.28) }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: root.selected ? 2 : 1
        border.color: root.selected ? Qt.rgba(1, 1, 1, 0.95) : Qt.rgba(1, 1, 1, 0.25)
    }

    Row {  // the label, as much as the width allows
        anchors.centerIn: parent
        spacing: 8
        visible: root.span > (root.kind === "scene" ? 44 : 60)
        Text {
            visible: root.kind === "zoom" ? root.span > 170 : root.span > 190
            text: root.kind === "zoom" ? "Zoom" : root.kind === "layout" ? "Fullscreen" : "Layout"
            color: "white"; opacity: root.kind === "zoom" ? 0.55 : 0.6
            font.pixelSize: 11; font.weight: Font.DemiBold
        }
        Row {
            spacing: 3
            visible: root.kind !== "scene" || root.span > 110
            SymbolIcon {
                width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; color: "white"
                symbol: root.region.symbol
            }
            Text {
                text: root.kind === "zoom" ? root.region.scaleText : root.region.title
                color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold
            }
        }
        SymbolIcon {
            visible: root.kind === "scene" && root.span <= 110
            width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; color: "white"
            symbol: root.region.symbol
        }
        Row {
            spacing: 3
            visible: root.kind === "zoom" && root.span > 130
            SymbolIcon { width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; color: "white"; symbol: root.region.modeSymbol }
            Text { text: root.region.modeText; color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold }
        }
    }

    MouseArea {  // the body: click, move, menu
        Accessible.role: Accessible.ListItem
        Accessible.name: (root.kind === "zoom" ? "Zoom" : root.kind === "layout" ? "Fullscreen" : "Layout") + (root.region.title !== undefined && root.kind !== "zoom" ? ": " + root.region.title : "")
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.OpenHandCursor
        preventStealing: true
        property real pressX: 0
        function location(m) { return mapToItem(root.space, m.x, m.y) }
        onPressed: (m) => {
            if (m.button === Qt.RightButton) { menu.popup(); return }
            pressX = location(m).x
            root.origin = null
        }
        onPositionChanged: (m) => {
            if (!pressed || (m.buttons & Qt.LeftButton) === 0) return
            const dx = location(m).x - pressX
            if (root.origin === null && Math.abs(dx) <= 3) return
            if (root.origin === null) root.origin = { start: root.region.start, end: root.region.end }
            root.page.moveRegion(root.kind, root.region.id, root.origin.start, root.origin.end, dx,
                                 root.timeline.metrics.scale, root.timeline.metrics.duration)
        }
        onReleased: (m) => {
            if (m.button !== Qt.LeftButton) return
            if (root.origin === null) {
                root.page.clickRegion(root.kind, root.region.id, root.timeline.timeAt(location(m).x))
                return
            }
            root.origin = null
            root.page.commitRegion(root.kind)
        }
    }

    component Grip: Item {
        id: grip
        required property bool leading
        width: 14
        height: root.height
        Rectangle {
            anchors.centerIn: parent
            width: 4; height: parent.height * 0.5; radius: 2
            color: Qt.rgba(1, 1, 1, 0.9)
        }
        MouseArea {
            Accessible.role: Accessible.Slider
            Accessible.name: (grip.leading ? "Start of the " : "End of the ") + (root.kind === "zoom" ? "zoom" : root.kind === "layout" ? "fullscreen" : "layout")
            anchors.fill: parent
            cursorShape: Qt.SizeHorCursor
            preventStealing: true
            function resize(m) {
                if (root.origin === null) root.origin = { start: root.region.start, end: root.region.end }
                const t = root.timeline.timeAt(mapToItem(root.space, m.x, m.y).x)
                root.page.resizeRegion(root.kind, root.region.id, root.origin.start, root.origin.end, grip.leading, t,
                                       root.timeline.metrics.duration)
            }
            onPressed: (m) => resize(m)
            onPositionChanged: (m) => { if (pressed) resize(m) }
            onReleased: {
                root.origin = null
                root.page.commitRegion(root.kind)
            }
        }
    }
    Grip { objectName: "leadingGrip"; leading: true; anchors.left: parent.left }
    Grip { objectName: "trailingGrip"; leading: false; anchors.right: parent.right }

    Menu {
        id: menu
        Repeater {
            model: root.kind === "layout" ? [{ raw: "screen", title: "Screen Fullscreen" }, { raw: "camera", title: "Camera Fullscreen" }]
                 : root.kind === "scene" ? root.page.sceneKinds : []
            delegate: MenuItem {
                required property var modelData
                text: modelData.title
                onTriggered: root.kind === "layout" ? root.page.setLayoutTarget(root.region.id, modelData.raw)
                                                    : root.page.setSceneKind(root.region.id, modelData.raw)
            }
        }
        MenuSeparator { visible: root.kind !== "zoom"; height: visible ? implicitHeight : 0 }
        MenuItem {
            text: root.kind === "zoom" ? "Delete Zoom" : root.kind === "layout" ? "Delete Fullscreen" : "Delete Layout"
            onTriggered: root.page.removeRegion(root.kind, root.region.id)
        }
    }
}
