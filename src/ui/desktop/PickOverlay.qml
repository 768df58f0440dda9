import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// One screen while the launcher picks: outlines the display or window under the pointer, and
// in area picking dims the screen, lets an area be dragged out and hands it to the area editor.
// Without a compositing manager the window is shaped to the outline (display and window
// picking) or shows the screen as it was when picking began beneath the dimming (area picking;
// when no such picture could be taken it is shaped to the hint, the area and its controls).
Item {
    id: overlay
    objectName: "pickOverlay"
    required property DesktopLauncher launcher
    required property LauncherState pickState
    required property rect screenFrame
    required property var displayID
    property bool masked: false
    // False on a screen the desktop's picker does not share: no area can be drawn there.
    property bool shared: true
    property string snapshot: ""
    property bool drawing: false

    readonly property bool areaPick: pickState.pick === "area"
    readonly property var target: pickState.target
    readonly property bool areaHere: pickState.hasTarget && target.kind === "area" && Number(target.displayID) === Number(displayID)
    readonly property rect bounds: Qt.rect(0, 0, width, height)
    readonly property var highlight: {
        if (!pickState.hasTarget) return null
        if (target.kind === "display")
            return Number(target.displayID) === Number(displayID) ? Qt.rect(2, 2, width - 4, height - 4) : null
        const r = DesktopRules.local(Qt.rect(target.x, target.y, target.width, target.height), screenFrame)
        if (target.kind === "window")
            return (r.x < width && r.y < height && r.x + r.width > 0 && r.y + r.height > 0) ? r : null
        return areaHere ? r : null
    }
    readonly property bool snapshotShown: backdrop.status === Image.Ready

    readonly property var maskRects: {
        if (areaPick && snapshotShown) return [bounds]
        let list = []
        if (highlight) list = list.concat(DesktopRules.ring(highlight, areaPick ? 2 : 3, 0))
        if (hint.visible) list.push(Qt.rect(hint.x, hint.y, hint.width, hint.height))
        if (sizeLabel.visible) list.push(Qt.rect(sizeLabel.x, sizeLabel.y, sizeLabel.width, sizeLabel.height))
        if (editor.visible) list = list.concat(editor.maskRects)
        return list
    }

    // With a compositor the window keeps its dimming everywhere: where an area can be drawn it
    // takes the pointer everywhere, elsewhere only where it shows something.
    readonly property var inputRects: areaPick && shared ? [bounds] : maskRects

    focus: true
    Keys.onEscapePressed: launcher.escape()
    Keys.onReturnPressed: if (areaHere) launcher.startTarget()
    Keys.onEnterPressed: if (areaHere) launcher.startTarget()

    Image {
        id: backdrop
        anchors.fill: parent
        source: overlay.snapshot
        visible: overlay.snapshot !== "" && overlay.areaPick
        cache: false
    }

    // The dimming, with the area cut out of it.
    Item {
        id: dimming
        anchors.fill: parent
        readonly property color dim: Qt.rgba(0, 0, 0, overlay.areaPick ? 0.55 : 0.001)
        readonly property var cut: overlay.areaPick && overlay.highlight ? overlay.highlight : null
        Rectangle { visible: !dimming.cut; anchors.fill: parent; color: dimming.dim }
        Rectangle { visible: !!dimming.cut; x: 0; y: 0; width: parent.width; height: dimming.cut ? Math.max(0, dimming.cut.y) : 0; color: dimming.dim }
        Rectangle { visible: !!dimming.cut; x: 0; y: dimming.cut ? dimming.cut.y + dimming.cut.height : 0; width: parent.width; height: dimming.cut ? Math.max(0, parent.height - y) : 0; color: dimming.dim }
        Rectangle { visible: !!dimming.cut; x: 0; y: dimming.cut ? dimming.cut.y : 0; width: dimming.cut ? Math.max(0, dimming.cut.x) : 0; height: dimming.cut ? dimming.cut.height : 0; color: dimming.dim }
        Rectangle { visible: !!dimming.cut; x: dimming.cut ? dimming.cut.x + dimming.cut.width : 0; y: dimming.cut ? dimming.cut.y : 0; width: dimming.cut ? Math.max(0, parent.width - x) : 0; height: dimming.cut ? dimming.cut.height : 0; color: dimming.dim }
    }

    Rectangle {
        objectName: "highlight"
        visible: !!overlay.highlight && !overlay.areaPick
        x: overlay.highlight ? overlay.highlight.x : 0
        y: overlay.highlight ? overlay.highlight.y : 0
        width: overlay.highlight ? overlay.highlight.width : 0
        height: overlay.highlight ? overlay.highlight.height : 0
        radius: overlay.pickState.pick === "display" ? 0 : 10
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
        border.width: 3
        border.color: Theme.accent
    }

    // A new area being drawn: its white outline and size.
    Rectangle {
        visible: overlay.drawing && !!overlay.highlight
        x: overlay.highlight ? overlay.highlight.x : 0
        y: overlay.highlight ? overlay.highlight.y : 0
        width: overlay.highlight ? overlay.highlight.width : 0
        height: overlay.highlight ? overlay.highlight.height : 0
        color: "transparent"
        border.width: 2
        border.color: "white"
    }
    SizeLabel {
        id: sizeLabel
        visible: overlay.drawing && !!overlay.highlight
        area: overlay.highlight ? overlay.highlight : Qt.rect(0, 0, 0, 0)
    }

    MouseArea {
        Accessible.role: Accessible.Canvas
        Accessible.name: "Drag to choose an area"
        // Drawing a new area; an existing area is moved and resized by the editor instead.
        anchors.fill: parent
        enabled: overlay.areaPick && overlay.shared
        property point start
        onPressed: (mouse) => start = Qt.point(mouse.x, mouse.y)
        onPositionChanged: (mouse) => {
            if (!overlay.drawing) {
                if (overlay.pickState.hasTarget) return
                if (Math.abs(mouse.x - start.x) < 3 && Math.abs(mouse.y - start.y) < 3) return
                overlay.drawing = true
            }
            overlay.pickState.dragging = true
            overlay.launcher.setArea(DesktopRules.dragRect(start, Qt.point(mouse.x, mouse.y)), overlay.displayID, overlay.screenFrame)
        }
        onReleased: {
            if (!overlay.drawing) return
            overlay.drawing = false
            overlay.pickState.dragging = false
            const t = overlay.pickState.target
            if (overlay.pickState.hasTarget && !DesktopRules.keepsDrawnArea(Qt.rect(t.x, t.y, t.width, t.height)))
                overlay.launcher.clearTarget()
        }
    }

    AreaEditor {
        id: editor
        objectName: "areaEditor"
        anchors.fill: parent
        visible: overlay.areaPick && overlay.areaHere && !overlay.drawing && !!overlay.highlight
        rect: overlay.highlight ? overlay.highlight : Qt.rect(0, 0, 0, 0)
        bounds: overlay.bounds
        dragging: overlay.pickState.dragging
        onChange: (r) => overlay.launcher.setArea(r, overlay.displayID, overlay.screenFrame)
        onEditing: (on) => overlay.pickState.dragging = on
        onClear: Qt.callLater(() => overlay.launcher.setPick("none"))
        onStart: overlay.launcher.startTarget()
    }

    Rectangle {
        id: hint
        objectName: "areaHint"
        visible: overlay.areaPick && !overlay.pickState.hasTarget && !overlay.pickState.dragging
        width: hintText.implicitWidth + 32; height: hintText.implicitHeight + 20
        x: overlay.width / 2 - width / 2; y: overlay.height / 2 - height / 2
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.6)
        Text {
            id: hintText
            anchors.centerIn: parent
            text: overlay.shared ? "Drag to select the area to record · Esc to go back"
                                 : "This display is not shared · Draw the area on the shared display"
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
}
