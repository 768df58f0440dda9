import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Desktop

// The drawn area, to be moved by its body, resized by eight handles, then started or cancelled.
// It keeps no area of its own: every drag reports a new rectangle through `change`, measured
// from where the drag began, and the owner passes the stored area back as `rect`.
Item {
    id: editor
    property rect rect
    property rect bounds
    property bool dragging: false
    signal change(rect area)
    signal editing(bool on)
    signal clear()
    signal start()

    property var startRect: null
    function begin() {
        if (startRect === null) {
            startRect = Qt.rect(rect.x, rect.y, rect.width, rect.height)
            editing(true)
        }
        return startRect
    }
    function end() {
        if (startRect === null) return
        startRect = null
        editing(false)
    }

    readonly property var maskRects: {
        let list = DesktopRules.ring(rect, 2, 0)
        for (let i = 0; i < handleRepeater.count; ++i) {
            const h = handleRepeater.itemAt(i)
            if (h) list.push(Qt.rect(h.x + 6, h.y + 6, 14, 14))
        }
        list.push(Qt.rect(label.x, label.y, label.width, label.height))
        if (controls.visible) list.push(Qt.rect(controls.x, controls.y, controls.width, controls.height))
        return list
    }

    // The body: its whole surface takes the pointer and moves the area.
    Rectangle {
        id: body
        objectName: "areaBody"
        x: editor.rect.x; y: editor.rect.y
        width: editor.rect.width; height: editor.rect.height
        color: Qt.rgba(1, 1, 1, 0.001)
        border.width: 2
        border.color: "white"
        Rectangle { anchors.fill: parent; color: "transparent"; border.width: 0.5; border.color: Qt.rgba(0, 0, 0, 0.25) }
        MouseArea {
            Accessible.role: Accessible.Canvas
            Accessible.name: "Recording area"
            Accessible.description: "Drag to move the area"
            anchors.fill: parent
            cursorShape: Qt.OpenHandCursor
            property point pressedAt
            onPressed: (mouse) => pressedAt = mapToGlobal(mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                const p = mapToGlobal(mouse.x, mouse.y)
                const dx = p.x - pressedAt.x, dy = p.y - pressedAt.y
                if (editor.startRect === null && Math.abs(dx) < 1 && Math.abs(dy) < 1) return
                editor.change(DesktopRules.moved(editor.begin(), dx, dy, editor.bounds))
            }
            onReleased: editor.end()
            onCanceled: editor.end()
        }
    }

    Repeater {
        id: handleRepeater
        model: DesktopRules.handles()
        delegate: Item {
            required property var modelData
            readonly property point centre: DesktopRules.handlePoint(editor.rect, modelData.hx, modelData.hy)
            objectName: "handle_" + modelData.hx + "_" + modelData.hy
            width: 26; height: 26
            x: centre.x - 13; y: centre.y - 13
            Rectangle {
                anchors.centerIn: parent
                width: 13; height: 13; radius: 6.5
                color: "white"
                border.width: 0.5
                border.color: Qt.rgba(0, 0, 0, 0.3)
            }
            MouseArea {
                Accessible.role: Accessible.Slider
                Accessible.name: "Resize the area"
                anchors.fill: parent
                cursorShape: modelData.cursor === "sizeVer" ? Qt.SizeVerCursor
                           : modelData.cursor === "sizeHor" ? Qt.SizeHorCursor : Qt.CrossCursor
                property point pressedAt
                function report(mouse) {
                    const p = mapToGlobal(mouse.x, mouse.y)
                    editor.change(DesktopRules.resized(editor.begin(), modelData.hx, modelData.hy,
                                                       p.x - pressedAt.x, p.y - pressedAt.y, editor.bounds))
                }
                onPressed: (mouse) => { pressedAt = mapToGlobal(mouse.x, mouse.y); report(mouse) }
                onPositionChanged: (mouse) => report(mouse)
                onReleased: editor.end()
                onCanceled: editor.end()
            }
        }
    }

    SizeLabel { id: label; area: editor.rect }

    Rectangle {
        id: controls
        objectName: "areaControls"
        visible: !editor.dragging
        readonly property point centre: DesktopRules.controlsPoint(editor.rect, editor.bounds)
        width: controlRow.implicitWidth + 12; height: controlRow.implicitHeight + 12
        x: centre.x - width / 2; y: centre.y - height / 2
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.35)
        Row {
            id: controlRow
            anchors.centerIn: parent
            spacing: 8
            Rectangle {
                objectName: "areaStartButton"
                width: startRow.implicitWidth + 32; height: startRow.implicitHeight + 18
                radius: 10
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(Theme.accent, 1.15) }
                    GradientStop { position: 1; color: Theme.accent }
                }
                Row {
                    id: startRow
                    anchors.centerIn: parent
                    spacing: 7
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; symbol: "record.circle"; color: "white" }
                    Text { text: "Start recording"; color: "white"; font.pixelSize: 14; font.weight: Font.DemiBold }
                }
                // A mouse area, not a tap handler: it must take the press from the body beneath.
                Accessible.role: Accessible.Button
                Accessible.name: "Start recording"
                Accessible.onPressAction: editor.start()
                MouseArea { anchors.fill: parent; onClicked: editor.start() }
            }
            Rectangle {
                objectName: "areaCancelButton"
                width: 36; height: 36; radius: 10
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(0, 0, 0, 0.6)
                SymbolIcon { anchors.centerIn: parent; width: 12; height: 12; symbol: "xmark"; color: "white" }
                Accessible.role: Accessible.Button
                Accessible.name: "Cancel the area"
                Accessible.onPressAction: editor.clear()
                MouseArea { anchors.fill: parent; onClicked: editor.clear() }
                HoverTip { text: "Cancel the area" }
            }
        }
    }
}
