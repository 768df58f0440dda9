import QtQuick
import Tessary.Ui.Chrome

// The editor's icon button: the label on a rounded rectangle (radius 7) that shows faintly while
// hovered and more while pressed; the whole rounded area takes the click.
Item {
    id: root
    property string symbol
    property color symbolColor: Theme.primary
    property real symbolSize: 15
    property color fill: "transparent"
    property string tip
    property bool enabled: true
    signal clicked()

    implicitWidth: 34
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: root.fill
    }
    Rectangle {
        anchors.fill: parent
        radius: 7
        color: Theme.primary
        opacity: mouse.pressed ? 0.18 : mouse.containsMouse ? 0.09 : 0
    }
    SymbolIcon {
        anchors.centerIn: parent
        width: root.symbolSize; height: root.symbolSize
        symbol: root.symbol
        color: root.symbolColor
        opacity: root.enabled ? 1 : 0.4
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.tip
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onSpacePressed: if (root.enabled) root.clicked()
    Keys.onReturnPressed: if (root.enabled) root.clicked()
    FocusRing { corner: 7 }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled
        onClicked: root.clicked()
    }
    HoverTip { text: root.tip; visible: root.tip !== "" }
}
