import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "About Brimvo Studio": the icon, the name, the version and a short credit.
Dialog {
    id: about
    property string version
    property url recordingsUrl

    modal: true
    anchors.centerIn: parent
    padding: 28
    standardButtons: Dialog.Ok
    background: Rectangle { color: "#242427"; radius: 12; border.color: Qt.rgba(1, 1, 1, 0.1) }

    ColumnLayout {
        spacing: 6
        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/qt/qml/Tessary/App/icons/brimvo-studio.svg"
            sourceSize: Qt.size(96, 96)
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Brimvo Studio"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "aboutVersion"
            Layout.alignment: Qt.AlignHCenter
            text: "Version " + about.version
            color: "#a0a0a8"
            font.pixelSize: 12
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.25
            text: "Records talking-head and screen videos and edits them into clips."
            color: "#a0a0a8"
            font.pixelSize: 11
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "<a href=\"" + about.recordingsUrl + "\">Open My Recordings</a>"
            visible: about.recordingsUrl.toString() !== ""
            textFormat: Text.RichText
            linkColor: "#0a84ff"
            font.pixelSize: 11
            font.weight: Font.Medium
            onLinkActivated: (link) => Qt.openUrlExternally(link)
        }
    }
}
