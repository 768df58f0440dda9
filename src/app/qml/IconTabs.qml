import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome as Chrome

// A row of capsule tabs; the selection capsule glides to the chosen tab. Dimmed, and deaf to
// clicks, while disabled.
Item {
    id: tabs

    // [{ id, title, symbol }], in display order.
    property var items: []
    property string selection
    // The tab under the pointer; "" for none.
    property string hovered: ""
    property color accent: "#0a84ff"
    signal selected(string id)

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 28
    opacity: enabled ? 1 : 0.5

    Rectangle {
        id: pill
        readonly property Item target: {
            for (let i = 0; i < repeater.count; ++i) {
                const tab = repeater.itemAt(i)
                if (tab && tab.tabId === tabs.selection) return tab
            }
            return null
        }
        visible: target !== null
        x: target ? row.x + target.x : 0
        width: target ? target.width : 0
        height: 28
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.14)
        Behavior on x { SpringAnimation { spring: 6; damping: 0.85; epsilon: 0.25 } }
        Behavior on width { SpringAnimation { spring: 6; damping: 0.85; epsilon: 0.25 } }
    }

    Row {
        id: row
        x: 4
        spacing: 2
        Repeater {
            id: repeater
            model: tabs.items
            delegate: Item {
                id: tab
                required property var modelData
                readonly property string tabId: modelData.id
                readonly property bool isSelected: tabId === tabs.selection
                objectName: "tab_" + tabId
                width: label.implicitWidth + 28
                height: 28

                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selected: isSelected
                activeFocusOnTab: true
                Keys.onSpacePressed: tabs.selected(tab.tabId)
                Keys.onReturnPressed: tabs.selected(tab.tabId)
                Chrome.FocusRing { corner: 14 }

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.06)
                    visible: !tab.isSelected && tabs.hovered === tab.tabId
                }
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: tab.modelData.symbol
                        size: 13
                        color: tab.isSelected ? tabs.accent : "#a0a0a8"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.title
                        font.pixelSize: 13
                        font.weight: tab.isSelected ? Font.DemiBold : Font.Medium
                        color: tab.isSelected ? "#f5f5f7" : "#a0a0a8"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: tabs.hovered = tab.tabId
                    // Moving straight to the next tab must not lose its highlight.
                    onExited: if (tabs.hovered === tab.tabId) tabs.hovered = ""
                    onClicked: tabs.selected(tab.tabId)
                }
            }
        }
    }
}
