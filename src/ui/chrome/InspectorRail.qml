import QtQuick
import Tessary.Ui.Chrome

// The narrow rail of pane buttons at an inspector's leading edge. The owner passes the panes
// ([{id, title, symbol}]), the selected id and which panes are edited, and hears `select(id)`.
Item {
    id: rail
    property var panes: []
    property string selection
    property var edited: ({})
    signal select(string id)
    implicitWidth: 52
    width: 52

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        spacing: 4
        Repeater {
            model: rail.panes
            Item {
                id: button
                required property var modelData
                objectName: "rail_" + modelData.id
                readonly property bool selected: modelData.id === rail.selection
                width: 38; height: 36
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                activeFocusOnTab: true
                Keys.onSpacePressed: rail.select(button.modelData.id)
                Keys.onReturnPressed: rail.select(button.modelData.id)
                Rectangle {
                    anchors.fill: parent
                    radius: 9
                    color: button.selected ? Qt.rgba(0.04, 0.52, 1, 0.16)
                         : hover.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    width: 18; height: 18
                    symbol: button.selected ? button.modelData.symbol + ".fill" : button.modelData.symbol
                    color: button.selected ? Theme.accent : hover.hovered ? Theme.primary : Theme.secondary
                }
                Rectangle {
                    visible: rail.edited[button.modelData.id] === true
                    objectName: "editedDot"
                    x: parent.width - 5 - 4; y: 5
                    width: 5; height: 5; radius: 2.5
                    color: Theme.accent
                }
                HoverHandler { id: hover }
                Accessible.onPressAction: rail.select(button.modelData.id)
                TapHandler { onTapped: rail.select(button.modelData.id) }
                FocusRing { corner: 9 }
                HoverTip { text: button.modelData.title }
            }
        }
    }
}
