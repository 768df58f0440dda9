import QtQuick
import Tessary.Ui.Chrome

// A header that opens and closes the content under it. Bind `expanded` to keep the state with
// the owner; otherwise the fold-out keeps its own, closed at first.
Column {
    id: fold
    property string title
    property string symbol
    property bool expanded: false
    default property alias content: body.data
    signal toggled(bool expanded)
    spacing: 0
    width: parent ? parent.width : 200

    Item {
        width: parent.width; height: 30
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolIcon { visible: fold.symbol !== ""; symbol: fold.symbol; width: 13; height: 13; color: Theme.secondary; anchors.verticalCenter: parent.verticalCenter }
            Text { text: fold.title; color: Theme.primary; font.pixelSize: 12; font.weight: Font.Medium; anchors.verticalCenter: parent.verticalCenter }
        }
        SymbolIcon {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 11; height: 11
            symbol: "chevron.right"
            color: Theme.secondary
            rotation: fold.expanded ? 90 : 0
            Behavior on rotation { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        }
        Accessible.role: Accessible.Button
        Accessible.name: fold.title
        Accessible.checkable: true
        Accessible.checked: fold.expanded
        Accessible.onPressAction: { fold.expanded = !fold.expanded; fold.toggled(fold.expanded) }
        TapHandler { onTapped: { fold.expanded = !fold.expanded; fold.toggled(fold.expanded) } }
    }
    Column {
        id: body
        width: parent.width
        visible: fold.expanded
        spacing: 14
        topPadding: 12
    }
}
