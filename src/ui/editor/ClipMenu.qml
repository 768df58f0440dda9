import QtQuick
import QtQuick.Controls
import Tessary.Ui.Editor

// The context menu of a clip: split, merge with the clip before, speed of this clip or of every
// clip, the voice volume, the pointer's visibility and smoothing, delete or restore, and
// removing every cut. Built from the model's state each time it opens.
Menu {
    id: root
    required property EditorPage page
    required property Item timeline
    property var segment: ({})
    property var cursor: ({})
    property var common: undefined
    readonly property var volumes: [0, 0.25, 0.5, 0.75, 1, 1.5, 2]
    onAboutToShow: {
        cursor = page.cursorState()
        common = page.commonSpeed()
    }

    MenuItem {
        objectName: "splitHere"
        text: "Split Here"
        onTriggered: root.page.splitHere(root.segment.id, root.timeline.metrics.snapTolerance)
    }
    MenuItem {
        text: "Merge with Previous"
        enabled: root.segment.index > 0
        onTriggered: root.page.mergeWithPrevious(root.segment.id)
    }
    MenuSeparator {}
    Menu {
        id: clipSpeed
        title: "Speed of This Clip"
        SpeedItems { menu: clipSpeed; groups: root.page.speedGroups(); current: root.segment.speed; onPicked: (speed) => root.page.setSpeed(speed, root.segment.id) }
    }
    Menu {
        id: allSpeed
        title: "Speed of the Whole Video"
        SpeedItems { menu: allSpeed; groups: root.page.speedGroups(); current: root.common; onPicked: (speed) => root.page.setSpeedForAll(speed) }
    }
    Menu {
        title: "Volume of the Whole Video"
        Repeater {
            model: root.volumes
            delegate: MenuItem {
                required property real modelData
                text: modelData === 0 ? "Mute" : Math.floor(modelData * 100) + "%"
                checkable: true
                checked: root.page.editor !== null && Math.abs(root.page.editor.volume - modelData) < 0.005
                onTriggered: root.page.setVolume(modelData)
            }
        }
    }
    MenuSeparator { visible: root.cursor.hasTimeline === true; height: visible ? implicitHeight : 0 }
    MenuItem {
        visible: root.cursor.hasTimeline === true; height: visible ? implicitHeight : 0
        text: root.cursor.hidden ? "Show Mouse Cursor" : "Hide Mouse Cursor"
        onTriggered: root.page.toggleCursorHidden()
    }
    MenuItem {
        visible: root.cursor.hasTimeline === true; height: visible ? implicitHeight : 0
        enabled: !root.cursor.hidden
        text: root.cursor.smooth ? "Turn Off Smooth Mouse Movement" : "Smooth Mouse Movement"
        onTriggered: root.page.toggleCursorSmooth()
    }
    MenuSeparator {}
    MenuItem {
        text: root.segment.removed ? "Restore Clip" : "Delete Clip"
        onTriggered: root.page.toggleRemoved(root.segment.id)
    }
    MenuItem {
        text: "Remove All Cuts and Speed Changes"
        enabled: !(root.page.segments.length === 1 && root.segment.speed === 1 && !root.segment.removed)
        onTriggered: root.page.removeAllCuts()
    }
}
