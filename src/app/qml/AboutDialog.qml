import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome

// "About Brimvo Studio": the icon, the name, the version, a short credit and the link to the
// recordings folder, which says so when no file manager opened it.
Dialog {
    id: about
    property string version
    property url recordingsUrl
    property bool linkFailed
    signal recordingsLinkActivated()

    onAboutToShow: linkFailed = false
    modal: true
    anchors.centerIn: parent
    padding: 28
    standardButtons: Dialog.Ok
    background: Rectangle { objectName: "aboutBackground"; color: Theme.window; radius: 12; border.color: Theme.separator }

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
        // Styled text, not rich text: rich text ignores linkColor and draws the palette's dark
        // link colour, hard to read on this background.
        Label {
            objectName: "aboutLink"
            Layout.alignment: Qt.AlignHCenter
            text: "<a href=\"" + about.recordingsUrl + "\">Open My Recordings</a>"
            visible: about.recordingsUrl.toString() !== ""
            textFormat: Text.StyledText
            linkColor: Theme.link
            font.pixelSize: 11
            font.weight: Font.Medium
            onLinkActivated: about.recordingsLinkActivated()
        }
        Label {
            objectName: "aboutLinkFailed"
            Layout.alignment: Qt.AlignHCenter
            visible: about.linkFailed
            text: "No file manager on this computer could open the folder."
            color: Theme.warning
            font.pixelSize: 11
        }
    }
}
