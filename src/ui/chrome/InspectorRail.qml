import QtQuick
import Tessary.Ui.Chrome

// The narrow rail of pane buttons at an inspector's leading edge. The owner passes the panes
// ([{id, title, symbol}]), the selected id and which panes are edited, and hears `select(id)`.
// A pane named in `reserved` keeps its slot at the head of the rail while it is absent, so that
// a contextual pane coming and going never moves the buttons below it under the pointer.
Item {
    id: rail
    property var panes: []
    property var reserved: []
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
            model: {
                const present = rail.panes.map(p => p.id)
                const gaps = rail.reserved.filter(id => present.indexOf(id) < 0).map(id => ({ id: id, gap: true }))
                return gaps.concat(rail.panes)
            }
            Item {
                id: button
                required property var modelData
                // An empty slot is laid out (a Column skips invisible items) but shows nothing.
                readonly property bool gap: modelData.gap === true
                objectName: gap ? "railGap_" + modelData.id : "rail_" + modelData.id
                enabled: !gap
                opacity: gap ? 0 : 1
                // A gap is never the selection, though its pane's id stays selected while the
                // pane goes away.
                readonly property bool selected: !gap && modelData.id === rail.selection
                // A gap names no pane: it has no title to read out or show.
                readonly property string title: gap ? "" : modelData.title
                width: 38; height: 36
                Accessible.role: Accessible.Button
                Accessible.name: button.title
                activeFocusOnTab: !gap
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
                    symbol: button.gap ? "" : button.selected ? button.modelData.symbol + ".fill" : button.modelData.symbol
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
                HoverTip { text: button.title }
            }
        }
    }
}
