import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome as Chrome

// The window's one notice: slides in at the top, stays while the studio holds it (the
// application clears it after its 3 seconds) and slides away. A newer notice changes the text
// in place.
Item {
    id: toast
    required property var studio

    readonly property bool shown: studio.toastID !== ""
    // What is drawn; kept while the notice slides away.
    property string symbol: studio.toastSymbol
    property string message: studio.toastMessage

    implicitWidth: capsule.width
    implicitHeight: capsule.height + 14
    width: implicitWidth
    height: implicitHeight

    Connections {
        target: toast.studio
        function onToastChanged() {
            if (toast.studio.toastID === "") return
            toast.symbol = toast.studio.toastSymbol
            toast.message = toast.studio.toastMessage
        }
    }

    Rectangle {
        id: capsule
        objectName: "toast"
        y: toast.shown ? 14 : -height - 4
        opacity: toast.shown ? 1 : 0
        visible: opacity > 0
        width: content.implicitWidth + 32
        height: content.implicitHeight + 20
        radius: height / 2
        color: Qt.rgba(0.17, 0.17, 0.19, 0.92)
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Behavior on y { SpringAnimation { spring: 4; damping: 0.8; epsilon: 0.25 } }
        Behavior on opacity { NumberAnimation { duration: 220 } }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            // The studio's own icon set: the notices come from its views and name their icons.
            Chrome.SymbolIcon {
                objectName: "toastSymbol"
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                symbol: toast.symbol
                color: "#e8e8ed"
            }
            Text {
                objectName: "toastMessage"
                anchors.verticalCenter: parent.verticalCenter
                text: toast.message
                color: "#f5f5f7"
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }
}
