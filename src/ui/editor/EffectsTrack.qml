import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The effect rows under the clips: faint lanes over the recording's length, a hint while the
// edit has no effect, a click that adds a zoom (or, with Alt, a fullscreen stretch), the
// right-click menu, and the ghost of where a new effect would land.
Item {
    id: root
    required property EditorPage page
    required property Item timeline
    required property Item space
    required property int rows
    readonly property real rowHeight: 28
    readonly property real gap: 6
    property var hover: null        // the last pointer location over the lanes, timeline coordinates
    property bool optionHeld: false
    property var menuAt: null       // `hover` when the menu opened

    x: timeline.metrics.inset
    width: timeline.metrics.scale * timeline.metrics.duration
    height: rows * rowHeight + (rows - 1) * gap

    Column {
        anchors.fill: parent
        spacing: root.gap
        Repeater {
            model: root.rows
            delegate: Rectangle { width: root.width; height: root.rowHeight; radius: 8; color: Qt.rgba(1, 1, 1, 0.035) }
        }
    }

    Row {
        visible: !root.page.hasEffects
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon { width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; symbol: "plus.magnifyingglass"; color: Theme.secondary }
        Text {
            text: root.page.canAddScenes ? "Click to add a zoom · right-click to change the layout"
                                         : "Click to add a zoom · right-click for fullscreen"
            color: Theme.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }

    MouseArea {
        Accessible.role: Accessible.List
        Accessible.name: "Effects"
        Accessible.description: root.page.canAddScenes ? "Click to add a zoom · right-click to change the layout" : "Click to add a zoom · right-click for fullscreen"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        function location(m) { return mapToItem(root.space, m.x, m.y) }
        onPositionChanged: (m) => {
            root.hover = location(m)
            root.optionHeld = (m.modifiers & Qt.AltModifier) && root.page.canFullscreen
        }
        onExited: root.hover = null
        onClicked: (m) => {
            if (m.button === Qt.RightButton) {
                root.menuAt = root.hover
                if (root.menuAt !== null) menu.popup()
                return
            }
            const t = root.timeline.timeAt(location(m).x)
            if ((m.modifiers & Qt.AltModifier) && root.page.canFullscreen) root.page.addLayout(t, "screen")
            else root.page.addZoom(t)
            root.hover = null
        }
    }

    Item {  // the ghost
        id: ghost
        readonly property var dropPoint: root.timeline.dropPoint
        readonly property string kind: dropPoint !== null ? EffectDrag.current
                                       : root.hover !== null ? (root.optionHeld ? "fullscreen" : "zoom") : ""
        readonly property var point: dropPoint !== null ? dropPoint : root.hover
        readonly property var slot: kind !== "" && point !== null
                                    ? root.page.slot(kind, root.timeline.timeAt(point.x), root.timeline.metrics.duration) : ({})
        readonly property int row: point !== null
            ? Math.max(0, Math.min(root.rows - 1, Math.trunc((point.y - (root.gap + root.timeline.rulerHeight + root.timeline.trackHeight)) / (root.gap + root.rowHeight))))
            : 0
        visible: slot.start !== undefined
        x: visible ? root.timeline.xOf(slot.start) - root.x + 1.5 : 0
        y: row * (root.rowHeight + root.gap)
        width: visible ? Math.max(8, (slot.end - slot.start) * root.timeline.metrics.scale - 3) : 0
        height: root.rowHeight
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: ghost.visible ? Qt.rgba(ghost.slot.color.r, ghost.slot.color.g, ghost.slot.color.b, 0.5) : "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.4)
        }
        Row {
            anchors.centerIn: parent
            spacing: 4
            SymbolIcon { width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter; symbol: "plus"; color: "white" }
            Text { text: ghost.visible ? ghost.slot.name : ""; color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold }
        }
    }

    Menu {
        id: menu
        readonly property real t: root.menuAt !== null ? root.timeline.timeAt(root.menuAt.x) : 0
        MenuItem { text: "Add Zoom Here"; onTriggered: root.page.addZoom(menu.t) }
        Menu {
            id: layoutMenu
            title: "Change Layout Here"
            enabled: root.page.canAddScenes
            Repeater {
                model: root.page.sceneKinds
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.title
                    onTriggered: root.page.addScene(menu.t, modelData.raw)
                }
            }
        }
        MenuItem {
            visible: root.page.canFullscreen; height: visible ? implicitHeight : 0
            text: "Add Fullscreen Screen Here"
            onTriggered: root.page.addLayout(menu.t, "screen")
        }
        MenuItem {
            visible: root.page.canFullscreen; height: visible ? implicitHeight : 0
            text: "Add Fullscreen Camera Here"
            onTriggered: root.page.addLayout(menu.t, "camera")
        }
    }
}
