import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The marker of one cut: a grip over the clip row that drags the cut (snapping to speech), and a
// pin above it: the scissors pin, which removes the cut and offers a transition in its menu, or
// the pin of the cut's transition. Only a marker near the pointer (`live`) keeps its pointer
// parts: every frame that moves anything re-delivers the hover to each one on the page.
Item {
    id: root
    objectName: "cut" + cut.segment
    required property var cut
    required property EditorPage page
    required property Item timeline
    required property Item space
    readonly property real cutX: timeline.xOf(cut.time)
    property bool dragging: false
    property bool live: true

    Item {  // the grip
        objectName: "cutGrip"
        x: root.cutX - 8
        y: root.timeline.rulerHeight
        width: 16
        height: root.timeline.trackHeight
        Rectangle {
            anchors.centerIn: parent
            width: 4; height: parent.height * 0.6; radius: 2
            color: "white"
            opacity: grip.containsMouse || root.dragging ? 0.95 : 0
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
        MouseArea {
            Accessible.role: Accessible.Slider
            Accessible.name: "Drag to move the cut"
            id: grip
            anchors.fill: parent
            visible: root.live || pressed
            hoverEnabled: true
            cursorShape: Qt.SizeHorCursor
            preventStealing: true
            property real pressX: 0
            onPressed: (m) => { pressX = m.x; root.dragging = false }
            onPositionChanged: (m) => {
                if (!pressed || (!root.dragging && Math.abs(m.x - pressX) < 1)) return
                root.dragging = true
                const t = root.timeline.timeAt(mapToItem(root.space, m.x, m.y).x)
                root.page.moveCut(root.cut.segment, root.page.snappedCutTime(t, root.timeline.metrics.snapTolerance), true)
            }
            onReleased: {
                if (!root.dragging) return
                root.dragging = false
                root.page.finishMoveCut(root.cut.segment)
            }
        }
        HoverTip { visible: root.live || shown; text: "Drag to move the cut" }
    }

    Loader {  // the pin of the cut's transition
        active: root.cut.transition !== undefined
        x: root.cutX - 11
        y: root.timeline.rulerHeight - 29
        sourceComponent: TransitionPin {
            live: root.live
            transition: root.cut.transition
            page: root.page
            cutSegment: root.cut.segment
        }
    }

    Item {  // the scissors pin
        objectName: "scissorsPin"
        visible: root.cut.transition === undefined
        x: root.cutX - 11
        y: root.timeline.rulerHeight - 29
        width: 22
        height: 22
        Item {
            anchors.fill: parent
            transformOrigin: Item.Bottom
            scale: pin.containsMouse ? 1.12 : 1
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutBack } }
            PinShape {
                anchors.fill: parent
                fill: Qt.rgba(0.93, 0.62, 0.22, 1)
                borderColor: Qt.rgba(0, 0, 0, 0.25)
                borderWidth: 0.5
            }
            SymbolIcon {
                anchors.centerIn: parent
                width: pin.containsMouse ? 9.5 : 10.5; height: width
                symbol: pin.containsMouse ? "xmark" : "scissors"
                color: Qt.rgba(0, 0, 0, 0.75)
            }
        }
        MouseArea {
            Accessible.role: Accessible.Button
            Accessible.name: "Remove this cut · right-click for a transition"
            id: pin
            anchors.fill: parent
            visible: root.live || pressed
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (m) => {
                if (m.button === Qt.RightButton) menu.popup()
                else root.page.removeCut(root.cut.segment)
            }
        }
        HoverTip { visible: root.live || shown; text: "Remove this cut · right-click for a transition" }
    }

    Menu {
        id: menu
        objectName: "pinMenu"
        Menu {
            id: addTransition
            objectName: "addTransitionMenu"
            title: "Add Transition"
            enabled: !root.cut.nextRemoved
            TransitionKindMenu {
            kinds: root.page.transitionKinds()
                menu: addTransition
                onPicked: (kind) => root.page.addTransition("cut", root.cut.next, kind)
            }
        }
        MenuItem { text: "Remove This Cut"; onTriggered: root.page.removeCut(root.cut.segment) }
    }
}
