import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// A coloured chip of one effect kind that the user drags onto the timeline. The drag carries
// "tessary.effect.<kind>" and names the kind in EffectDrag; a drag that ends anywhere but on the
// timeline clears that hand-over again.
Item {
    id: root
    required property string kind
    readonly property var names: ({ zoom: "Zoom", fullscreen: "Fullscreen", layout: "Layout", transition: "Transition" })
    readonly property var symbols: ({ zoom: "plus.magnifyingglass", fullscreen: "arrow.up.left.and.arrow.down.right",
                                      layout: "rectangle.3.group", transition: "sparkles" })
    readonly property var colors: ({ zoom: Qt.rgba(0.40, 0.42, 0.98, 1), fullscreen: Qt.rgba(0.16, 0.74, 0.74, 1),
                                     layout: Qt.rgba(0.93, 0.36, 0.62, 1), transition: Qt.rgba(0.96, 0.36, 0.30, 1) })

    implicitWidth: face.width
    implicitHeight: 22

    component Face: Rectangle {
        width: row.width + 18
        height: 22
        radius: 11
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.colors[root.kind], 1.15) }
            GradientStop { position: 1; color: root.colors[root.kind] }
        }
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.3)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            SymbolIcon { width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter; symbol: root.symbols[root.kind]; color: "white" }
            Text { text: root.names[root.kind]; color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold }
        }
    }

    Face {
        id: face
        scale: mouse.containsMouse ? 1.05 : 1
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutBack } }
    }

    Face {
        id: proxy
        objectName: "chipDrag"
        visible: mouse.drag.active
        Drag.active: mouse.drag.active
        Drag.dragType: Drag.Internal
        Drag.keys: ["tessary.effect"]
        Drag.mimeData: ({ "text/plain": "tessary.effect." + root.kind })
        Drag.supportedActions: Qt.CopyAction
        Drag.hotSpot: Qt.point(width / 2, height / 2)
    }

    MouseArea {
        Accessible.role: Accessible.Button
        Accessible.name: root.names[root.kind]
        Accessible.description: "Drag onto the timeline to add a " + root.names[root.kind].toLowerCase()
        id: mouse
        anchors.fill: face
        hoverEnabled: true
        cursorShape: Qt.OpenHandCursor
        drag.target: proxy
        drag.threshold: 3
        onPressed: {
            // The picture that follows the pointer lies over every lane of the page.
            const top = root.Window.contentItem
            const at = root.mapToItem(top, 0, 0)
            proxy.parent = top
            proxy.x = at.x
            proxy.y = at.y
        }
        drag.onActiveChanged: if (drag.active) EffectDrag.current = root.kind
        onReleased: {
            const taken = proxy.Drag.drop() === Qt.CopyAction
            if (!taken) EffectDrag.clear()
            proxy.parent = root
            proxy.x = 0
            proxy.y = 0
        }
        onCanceled: EffectDrag.clear()
    }
    HoverTip { text: "Drag onto the timeline to add a " + root.names[root.kind].toLowerCase() }
}
