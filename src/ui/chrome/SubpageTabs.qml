import QtQuick
import Tessary.Ui.Chrome

// A track of tabs ([{title, symbol}]) with a pill that slides to the selected one.
Item {
    id: tabs
    property var tabs: []
    property int selection: 0
    signal select(int index)
    implicitHeight: 34
    implicitWidth: 240

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
    readonly property real tabWidth: tabs.tabs.length > 0 ? (width - 6 - 2 * (tabs.tabs.length - 1)) / tabs.tabs.length : 0
    Rectangle {
        objectName: "pill"
        visible: tabs.selection >= 0 && tabs.selection < tabs.tabs.length
        x: 3 + tabs.selection * (tabs.tabWidth + 2)
        y: 3
        width: tabs.tabWidth; height: 28
        radius: 14
        gradient: Gradient {
            GradientStop { position: 0; color: "#2B93FF" }
            GradientStop { position: 1; color: Theme.accent }
        }
        Behavior on x { SpringAnimation { spring: 6; damping: 0.45 } }
    }
    Row {
        x: 3; y: 3
        spacing: 2
        Repeater {
            model: tabs.tabs
            Item {
                id: tab
                required property var modelData
                required property int index
                width: tabs.tabWidth; height: 28
                Row {
                    anchors.centerIn: parent
                    spacing: 5
                    readonly property color ink: tab.index === tabs.selection ? "white" : hover.hovered ? Theme.primary : Theme.secondary
                    SymbolIcon { symbol: tab.modelData.symbol; width: 12; height: 12; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: tab.modelData.title; color: parent.ink; font.pixelSize: 12; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
                }
                HoverHandler { id: hover }
                Accessible.role: Accessible.PageTab
                Accessible.name: tab.modelData.title
                Accessible.checked: tab.index === tabs.selection
                Accessible.onPressAction: tabs.select(tab.index)
                TapHandler { onTapped: tabs.select(tab.index) }
            }
        }
    }
}
