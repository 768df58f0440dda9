import QtQuick
import Tessary.Ui.Chrome as Chrome

// One of the window's own icons (its toolbar's drawing), named by its symbol name
// ("square.grid.2x2"), drawn in a colour. Tinted on the processor when the symbol, colour or size
// changes, so it draws alike on every scene graph and costs nothing per frame.
Chrome.SymbolIcon {
    property real size: 14

    folder: ":/qt/qml/Tessary/App/icons/"
    implicitWidth: size
    implicitHeight: size
}
