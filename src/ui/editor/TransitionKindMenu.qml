import QtQuick
import QtQuick.Controls
import Tessary.Ui.Editor

// The sixteen transition kinds in their order; the current one (if any) carries the check mark.
// Fills the given menu from `at` on.
Instantiator {
    id: root
    required property Menu menu
    property int at: 0
    required property var kinds    // the page's transitionKinds()
    property string current: ""
    signal picked(string kind)
    model: root.kinds
    delegate: MenuItem {
        required property var modelData
        objectName: "kind_" + modelData.raw
        text: modelData.title
        checkable: true
        checked: modelData.raw === root.current
        onTriggered: root.picked(modelData.raw)
    }
    onObjectAdded: (index, object) => root.menu.insertItem(root.at + index, object)
    onObjectRemoved: (index, object) => root.menu.removeItem(object)
}
