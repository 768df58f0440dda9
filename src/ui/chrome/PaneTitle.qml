import QtQuick
import Tessary.Ui.Chrome

// The heading of an inspector pane: title, optional subtitle, optional back button.
Item {
    id: heading
    property string title
    property string subtitle
    property bool hasBack: false
    property string backTitle: "Back"
    signal back()
    implicitHeight: row.implicitHeight + 16 + 2

    Row {
        id: row
        x: heading.hasBack ? 12 : 20
        y: 16
        spacing: 6
        Item {
            visible: heading.hasBack
            width: 26; height: 26
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon { anchors.centerIn: parent; symbol: "chevron.left"; width: 13; height: 13; color: Theme.primary }
            Accessible.role: Accessible.Button
            Accessible.name: heading.backTitle
            Accessible.onPressAction: heading.back()
            TapHandler { onTapped: heading.back() }
            HoverTip { text: heading.backTitle }
        }
        Column {
            spacing: 1
            Text { objectName: "paneTitle"; text: heading.title; color: Theme.primary; font.pixelSize: 15; font.weight: Font.DemiBold }
            Text { visible: heading.subtitle !== ""; text: heading.subtitle; color: Theme.secondary; font.pixelSize: 11 }
        }
    }
}
