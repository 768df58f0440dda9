import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The microphone of the studio: a button with the microphone symbol and its level bars, and a
// menu of "No Microphone" and the connected microphones. Locked while a take is under way.
Item {
    id: root
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property bool chosen: studio ? studio.microphoneID !== "" : false
    width: row.implicitWidth + 16; height: 36
    opacity: enabled ? 1 : 0.35

    Rectangle { anchors.fill: parent; radius: height / 2; color: Qt.rgba(1, 1, 1, hover.hovered ? 0.08 : 0) }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            objectName: "micSymbol"
            anchors.verticalCenter: parent.verticalCenter
            width: 17; height: 17
            symbol: root.chosen ? "mic" : "mic.slash"
            color: Theme.primary
        }
        LevelBars {
            anchors.verticalCenter: parent.verticalCenter
            level: root.chosen && root.studio ? root.studio.meter.level : 0
        }
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: root.chosen ? "Microphone" : "No microphone"
    TapHandler { onTapped: { Chrome.menuWillOpen(); menu.popup(root, 0, root.height + 4) } }
    HoverTip { text: root.chosen ? "Microphone" : "No microphone" }

    Menu {
        id: menu
        objectName: "microphoneMenu"
        MenuItem {
            text: "No Microphone"
            checkable: true
            checked: !root.chosen
            onTriggered: root.studio.microphoneID = ""
        }
        MenuSeparator {}
        Instantiator {
            model: root.studio ? root.studio.microphones : []
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: root.studio && root.studio.microphoneID === modelData.id
                onTriggered: root.studio.microphoneID = modelData.id
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
