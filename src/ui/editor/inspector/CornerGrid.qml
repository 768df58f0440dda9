import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// The 3 × 3 position picker of a layout region: eight corners and edges around an empty middle.
Rectangle {
    id: grid
    property string corner
    required property SceneSectionModel rules
    signal pick(string corner)
    width: cells.width + 8
    height: cells.height + 8
    radius: 6
    color: Qt.rgba(1, 1, 1, 0.05)

    Column {
        id: cells
        x: 4; y: 4
        spacing: 3
        Repeater {
            model: grid.rules.cornerRows()
            Row {
                required property var modelData
                spacing: 3
                Repeater {
                    model: parent.modelData
                    Item {
                        required property string modelData
                        objectName: modelData === "" ? "" : "corner_" + modelData
                        width: 22; height: 15
                        Rectangle {
                            visible: parent.modelData !== ""
                            anchors.fill: parent
                            radius: 3
                            color: parent.modelData === grid.corner ? Theme.accent : Qt.rgba(1, 1, 1, 0.14)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: grid.rules.cornerTitle(modelData)
                        Accessible.ignored: modelData === ""
                        Accessible.checked: modelData === grid.corner
                        TapHandler {
                            enabled: parent.modelData !== ""
                            onTapped: grid.pick(parent.modelData)
                        }
                        HoverTip { visible: parent.modelData !== ""; text: grid.rules.cornerTitle(parent.modelData) }
                    }
                }
            }
        }
    }
}
