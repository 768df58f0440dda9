import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The pin of one transition: its kind's symbol on a red pin; a click selects the transition, the
// context menu changes its kind or removes it. A cut's marker may pass `removeCut` to add
// "Remove This Cut" to that menu.
Item {
    id: root
    required property var transition
    required property EditorPage page
    property string cutSegment: ""   // set by a cut marker: the menu can remove the cut too
    property bool live: true          // false: no pointer parts (a cut marker far from the pointer)
    readonly property bool selected: page.editor !== null && page.editor.selectedTransition === transition.id
    width: 22
    height: 22

    Item {
        anchors.fill: parent
        transformOrigin: Item.Bottom
        scale: root.selected || mouse.containsMouse ? 1.12 : 1
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutBack } }
        PinShape {
            anchors.fill: parent
            fill: Qt.rgba(0.96, 0.36, 0.30, 1)
            borderColor: Qt.rgba(1, 1, 1, root.selected ? 0.95 : 0.35)
            borderWidth: root.selected ? 1.5 : 0.5
        }
        SymbolIcon {
            anchors.centerIn: parent
            width: 10; height: 10
            symbol: root.transition.symbol
            color: "white"
        }
    }
    MouseArea {
        Accessible.role: Accessible.Button
        Accessible.name: root.transition.title + " transition"
        id: mouse
        anchors.fill: parent
        visible: root.live || pressed
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (m) => {
            if (m.button === Qt.RightButton) menu.popup()
            else root.page.selectTransition(root.transition.id)
        }
    }
    HoverTip { visible: root.live || shown; text: root.transition.title + " transition" }

    Menu {
        id: menu
        objectName: "transitionMenu"
        TransitionKindMenu {
            kinds: root.page.transitionKinds()
            menu: menu
            current: root.transition.kind
            onPicked: (kind) => root.page.setTransitionKind(root.transition.id, kind)
        }
        MenuSeparator {}
        MenuItem { text: "Remove Transition"; onTriggered: root.page.removeTransition(root.transition.id) }
        MenuItem {
            visible: root.cutSegment !== ""; height: visible ? implicitHeight : 0
            text: "Remove This Cut"
            onTriggered: root.page.removeCut(root.cutSegment)
        }
    }
}
