import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The shape of the edited video: a capsule with the current shape's symbol and ratio that opens
// the list of shapes; choosing one commits it ("Auto" stores none).
Item {
    id: root
    required property EditorPage page
    readonly property var rows: page.aspects()
    readonly property var current: {
        for (const r of rows) if (r.raw === page.aspect) return r
        return rows[0]
    }

    implicitWidth: label.width + 18
    implicitHeight: 26

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.primary
        opacity: 0.08
    }
    Row {
        id: label
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon { width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter; symbol: root.current.symbol }
        Text {
            objectName: "aspectRatio"
            text: root.current.ratio
            color: Theme.primary
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        SymbolIcon { width: 8; height: 8; anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.down"; color: Theme.secondary }
    }
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Video shape: " + root.current.title
    Accessible.description: root.current.hint
    Accessible.onPressAction: menu.popup(root, 0, root.height)
    MouseArea { anchors.fill: parent; onClicked: menu.popup(root, 0, root.height) }
    HoverTip { text: "Video shape: " + root.current.title + " · " + root.current.hint }

    Menu {
        id: menu
        Repeater {
            model: root.rows
            delegate: MenuItem {
                required property var modelData
                required property int index
                text: modelData.title
                checkable: true
                checked: modelData.raw === root.current.raw
                onTriggered: root.page.setAspect(modelData.raw)
            }
        }
    }
}
