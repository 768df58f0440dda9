import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The toolbar's menu of recording presets for the studio's current kind of set-up: load one,
// save the set-up as a new one, and update, revert, rename or delete the current one. The
// label names the current preset, with an orange dot once the set-up differs from it.
Item {
    id: bar
    required property StudioPage page
    property string naming: ""      // "", "new" or a preset id being renamed
    readonly property string current: page.currentPresetName
    readonly property bool changed: page.presetChanged
    readonly property string quoted: "\u201C" + current + "\u201D"
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 28
    width: implicitWidth; height: implicitHeight
    enabled: page.phase === "idle"
    opacity: enabled ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, hover.hovered ? 0.12 : 0.07)
    }
    Row {
        id: label
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "square.stack.3d.up.fill"; color: Theme.accent; width: 13; height: 13 }
        Text {
            objectName: "presetLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 130)
            elide: Text.ElideRight
            text: bar.current !== "" ? bar.current : "Presets"
            color: bar.current !== "" ? Theme.primary : Theme.secondary
            font.pixelSize: 12; font.weight: Font.DemiBold
        }
        Rectangle {
            objectName: "changedDot"
            visible: bar.changed
            anchors.verticalCenter: parent.verticalCenter
            width: 6; height: 6; radius: 3; color: Theme.warning
            HoverTip { text: "Changed since you loaded this preset" }
        }
        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.down"; color: Theme.secondary; width: 9; height: 9 }
    }
    HoverHandler { id: hover }
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: bar.page.presetTitle + " presets"
    Accessible.description: "Save everything you've set up, and load it again in one click"
    Accessible.onPressAction: bar.openMenu()
    TapHandler { onTapped: bar.openMenu() }
    HoverTip { text: bar.page.presetTitle + " presets: save everything you've set up, and load it again in one click" }

    function openMenu() { Chrome.menuWillOpen(); menu.popup(bar, 0, bar.height + 4) }
    function startNaming(kind, text) { nameField.text = text; bar.naming = kind; dialog.open() }

    Menu {
        id: menu
        objectName: "presetMenu"
        MenuItem { text: bar.page.presetTitle + " presets"; enabled: false }
        MenuItem { text: "None yet"; enabled: false; visible: bar.page.presetList.length === 0; height: visible ? implicitHeight : 0 }
        Instantiator {
            model: bar.page.presetList
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: modelData.current
                onTriggered: bar.page.applyPreset(modelData.id)
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
        MenuSeparator {}
        MenuItem { objectName: "saveNewItem"; text: "Save as New Preset\u2026"; onTriggered: bar.startNaming("new", bar.page.suggestedName()) }
        MenuItem { objectName: "updateItem"; visible: bar.current !== ""; height: visible ? implicitHeight : 0; enabled: bar.changed; text: "Update " + bar.quoted; onTriggered: bar.page.updatePreset() }
        MenuItem { objectName: "revertItem"; visible: bar.current !== ""; height: visible ? implicitHeight : 0; enabled: bar.changed; text: "Revert to " + bar.quoted; onTriggered: bar.page.revertPreset() }
        MenuItem { objectName: "renameItem"; visible: bar.current !== ""; height: visible ? implicitHeight : 0; text: "Rename " + bar.quoted + "\u2026"; onTriggered: bar.startNaming(bar.page.currentPresetID, bar.current) }
        MenuSeparator { visible: bar.current !== ""; height: visible ? implicitHeight : 0 }
        MenuItem { objectName: "deleteItem"; visible: bar.current !== ""; height: visible ? implicitHeight : 0; text: "Delete " + bar.quoted; palette.windowText: "#FF453A"; onTriggered: bar.page.deletePreset(bar.page.currentPresetID) }
    }

    Dialog {
        id: dialog
        objectName: "namingDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 320
        title: bar.naming === "new" ? "Save as New Preset" : "Rename Preset"
        onClosed: bar.naming = ""
        readonly property string category: bar.page.presetTitle
        contentItem: Column {
            spacing: 10
            Label {
                width: 280
                wrapMode: Text.WordWrap
                text: "Saves the layout, framing, camera look, sound and recording settings for " + dialog.category
                      + ". Your camera, microphone and screen aren't included."
            }
            TextField { id: nameField; objectName: "nameField"; width: 280; placeholderText: "Name" }
        }
        footer: DialogButtonBox {
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                objectName: "saveButton"
                text: "Save"
                enabled: nameField.text.replace(/^[ \t]+|[ \t]+$/g, "") !== ""
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: {
            if (bar.naming === "new")
                bar.page.saveNewPreset(nameField.text)
            else if (bar.naming !== "")
                bar.page.renamePreset(bar.naming, nameField.text)
        }
    }
}
