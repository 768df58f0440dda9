import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome

// The application's one window, "main": menu bar, toolbar, the page the studio asks for with
// its inspector column, the notice at the top and the update overlay over everything. Always
// drawn dark, whatever the desktop's theme.
ApplicationWindow {
    id: window
    objectName: "main"

    required property var studio
    required property var shell
    required property var updater

    width: 1380
    height: 900
    // Half of a 1920-wide screen, less a tiling compositor's borders, fits the window.
    minimumWidth: 900
    minimumHeight: 720
    visible: true
    title: shell.title
    color: "#161618"

    // A text field has the keyboard focus: bare-key commands stand back.
    readonly property bool typing: activeFocusItem !== null && activeFocusItem.hasOwnProperty("cursorPosition")

    palette.window: "#1e1e20"
    palette.windowText: "#f5f5f7"
    palette.base: "#2a2a2d"
    palette.alternateBase: "#242427"
    palette.text: "#f5f5f7"
    palette.button: "#333337"
    palette.buttonText: "#f5f5f7"
    palette.brightText: "#ffffff"
    palette.highlight: "#0a84ff"
    palette.highlightedText: "#ffffff"
    palette.toolTipBase: "#2c2c2e"
    palette.toolTipText: "#f5f5f7"
    palette.light: "#4a4a4f"
    palette.midlight: "#3a3a3e"
    palette.mid: "#2a2a2d"
    palette.dark: "#141416"
    palette.shadow: "#000000"
    palette.placeholderText: "#8e8e93"
    palette.link: "#0a84ff"

    menuBar: AppMenuBar {
        objectName: "menuBar"
        studio: window.studio
        shell: window.shell
        typing: window.typing
        onAboutRequested: about.open()
    }

    header: MainToolbar {
        studio: window.studio
        shell: window.shell
    }

    Item {
        id: content
        anchors.fill: parent

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Loader {
                id: page
                objectName: "page"
                Layout.fillWidth: true
                Layout.fillHeight: true
                source: window.shell.pageUrl
            }
            Rectangle {
                Layout.fillHeight: true
                width: 1
                color: Qt.rgba(0, 0, 0, 0.6)
                visible: inspector.visible
            }
            Loader {
                id: inspector
                objectName: "inspector"
                Layout.fillHeight: true
                Layout.minimumWidth: window.shell.inspectorMinimumWidth
                Layout.preferredWidth: window.shell.inspectorIdealWidth
                Layout.maximumWidth: window.shell.inspectorMaximumWidth
                visible: window.shell.inspectorPresented && status === Loader.Ready
                active: window.shell.inspectorPresented
                source: window.shell.inspectorUrl
            }
        }
    }

    // The export sheet while the studio asks for it (an editor is open then).
    Loader {
        objectName: "exportSheetHost"
        anchors.fill: parent
        active: window.studio.showingExport
        source: "qrc:/qt/qml/Tessary/App/qml/ExportSheetHost.qml"
        z: 5
    }

    // Where a file export goes: asked when the studio requests it, after the sheet has closed.
    // Cancelling ends the request, so the studio is free for the next export either way.
    Connections {
        target: window.studio
        function onExportSaveRequested(proposedPath, fileExtension) {
            window.shell.askExportTarget(proposedPath, fileExtension, window)
        }
    }

    ToastView {
        objectName: "toastView"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        studio: window.studio
        z: 10
    }

    UpdateOverlay {
        updater: window.updater
        backdrop: content
        z: 20
    }

    AboutDialog {
        id: about
        objectName: "about"
        version: window.shell.version
        recordingsUrl: window.shell.recordingsUrl
        onRecordingsLinkActivated: linkFailed = !window.shell.openRecordingsFolder()
    }
}
