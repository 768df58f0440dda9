import QtQuick
import QtQuick.Window
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// A running application's own icon filling a size × size square, or the "app" symbol at 0.7 of
// the size while the process shows none (or there is no process).
Item {
    id: root
    property var processID
    property real size: 34
    readonly property bool showsIcon: picture.hasImage
    width: size; height: size

    AppIconSource {
        id: source
        processID: typeof root.processID === "number" ? root.processID : 0
        pixelSize: Math.ceil(root.size * Screen.devicePixelRatio)
    }
    PictureView {
        id: picture
        objectName: "appIconPicture"
        anchors.fill: parent
        image: source.image
    }
    SymbolIcon {
        visible: !picture.hasImage
        anchors.centerIn: parent
        width: root.size * 0.7; height: width
        symbol: "app"
        color: Theme.primary
    }
}
