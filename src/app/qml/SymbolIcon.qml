import QtQuick
import Qt5Compat.GraphicalEffects

// One of the application's icons, named by its symbol name ("square.grid.2x2"), drawn in a colour.
Item {
    id: icon
    property string symbol
    property color color: "white"
    property real size: 14

    implicitWidth: size
    implicitHeight: size

    Image {
        id: picture
        anchors.fill: parent
        source: icon.symbol ? "qrc:/qt/qml/Tessary/App/icons/" + icon.symbol + ".svg" : ""
        sourceSize: Qt.size(icon.size * 2, icon.size * 2)
        smooth: true
        // Filled symbols carry their inner mark as a second colour, so they are drawn as they are.
        visible: icon.filled
    }
    readonly property bool filled: symbol.endsWith(".fill")
    ColorOverlay {
        anchors.fill: picture
        source: picture
        color: icon.color
        visible: !icon.filled && picture.status === Image.Ready
    }
}
