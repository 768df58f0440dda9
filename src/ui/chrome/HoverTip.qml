import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// A tip the hovered control draws above itself: declare it inside the control,
// `HoverTip { text: "Swap screen and camera" }`. It appears 0.26 s after the pointer enters,
// stands 35 px above the control, shifted sideways to stay inside the window, and goes at once
// when the pointer leaves or a menu opens. It never takes pointer events. Where the window's own
// menu bar lies above the control (the toolbar's controls), the tip stands as far below it
// instead, so it never covers the menus. It is drawn in the window's overlay, so a scrolling
// list or any other clipping parent of the control never cuts it off.
Item {
    id: root
    property string text
    property bool shown: false
    property real shift: 0
    property bool instant: false  // hide without the fade (a menu opened)
    property bool below: false
    property point origin  // the control's top left corner in the tip's parent

    anchors.fill: parent
    Accessible.name: text
    Accessible.description: text

    Binding { target: root.parent; property: "z"; value: root.shown ? 10 : 0; when: root.parent !== null }

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? root.enter() : root.leave()
    }
    Timer {
        id: delay
        interval: 260
        onTriggered: { root.instant = false; root.shown = true }
    }
    Connections {
        target: Chrome
        function onMenuOpened() { delay.stop(); root.instant = true; root.shown = false }
    }
    TextMetrics {
        id: metrics
        text: root.text
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    function enter() {
        delay.stop()
        const centre = root.mapToItem(null, root.width / 2, 0).x
        root.shift = Chrome.tipShift(centre, metrics.advanceWidth, root.Window.width)
        const bar = root.ApplicationWindow.menuBar
        root.below = bar !== null && bar.visible && root.mapToItem(null, 0, 0).y - 35 < bar.height
        root.origin = root.mapToItem(tip.parent, 0, 0)
        delay.start()
    }
    function leave() {
        delay.stop()
        root.instant = false
        root.shown = false
    }

    Rectangle {
        id: tip
        objectName: "hoverTip"
        parent: root.Overlay.overlay ?? root
        visible: opacity > 0
        opacity: root.shown ? 1 : 0
        scale: root.shown ? 1 : 0.92
        transformOrigin: root.below ? Item.Top : Item.Bottom
        x: root.origin.x + (root.width - width) / 2 + root.shift
        y: root.origin.y + (root.below ? root.height + 35 - height : -35)
        width: tipText.implicitWidth + 18
        height: tipText.implicitHeight + 10
        radius: 7
        color: Qt.rgba(0.13, 0.13, 0.13, 0.96)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
        Behavior on opacity { enabled: !root.instant; NumberAnimation { duration: root.shown ? 140 : 100; easing.type: Easing.OutQuad } }
        Behavior on scale { enabled: !root.instant; NumberAnimation { duration: root.shown ? 140 : 100; easing.type: Easing.OutQuad } }
        Text {
            id: tipText
            anchors.centerIn: parent
            text: root.text
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
