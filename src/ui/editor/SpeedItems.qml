import QtQuick
import QtQuick.Controls
import Tessary.Ui.Editor

// The speeds offered in the clip menu, in their three groups with a divider between groups; the
// current speed (when set and exactly equal) carries the check mark.
Instantiator {
    id: root
    required property Menu menu
    required property var groups   // the page's speedGroups()
    property var current: undefined
    signal picked(real speed)
    model: {
        const items = []
        const groups = root.groups
        for (let g = 0; g < groups.length; ++g) {
            if (g > 0) items.push({ separator: true })
            for (const s of groups[g]) items.push({ separator: false, speed: s.speed, title: s.title })
        }
        return items
    }
    delegate: MenuItem {
        required property var modelData
        text: modelData.separator ? "" : modelData.title
        enabled: !modelData.separator
        height: modelData.separator ? 9 : implicitHeight
        checkable: !modelData.separator
        checked: !modelData.separator && root.current !== undefined && root.current === modelData.speed
        onTriggered: root.picked(modelData.speed)
    }
    onObjectAdded: (index, object) => root.menu.insertItem(index, object)
    onObjectRemoved: (index, object) => root.menu.removeItem(object)
}
