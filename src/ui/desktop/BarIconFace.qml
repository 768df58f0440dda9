import QtQuick
import Tessary.Ui.Chrome

// An icon-only face of the recorder bar, with an optional chevron.
Item {
    id: face
    property string symbol
    property bool chevron: false
    property string tip
    signal clicked()
    width: chevron ? 52 : 42; height: 54

    readonly property color foreground: hover.hovered ? Theme.primary : Theme.secondary

    BarHover { hovering: hover.hovered }
    Row {
        anchors.centerIn: parent
        spacing: 3
        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; symbol: face.symbol; color: face.foreground }
        SymbolIcon {
            visible: face.chevron
            anchors.verticalCenter: parent.verticalCenter
            width: 9; height: 9
            symbol: "chevron.down"
            color: face.foreground
        }
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.Button
    Accessible.name: face.tip
    Accessible.onPressAction: face.clicked()
    TapHandler { onTapped: face.clicked() }
    HoverTip { text: face.tip; visible: face.tip.length > 0 }
}
