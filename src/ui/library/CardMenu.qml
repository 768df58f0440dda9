import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// The context menu of a recording's card: Edit (recordings only), Open in Video Player, Show
// in Folder, Share… (the file's address on the clipboard) and Move to Trash.
Menu {
    id: menu
    required property var page
    property string path
    property var facts: ({})

    onAboutToShow: Chrome.menuWillOpen()

    function openFor(path, facts, item, x, y) {
        menu.path = path
        menu.facts = facts
        menu.popup(item, x, y)
    }

    MenuItem {
        objectName: "menuEdit"
        text: "Edit"
        visible: menu.facts.canEdit === true
        height: visible ? implicitHeight : 0
        onTriggered: menu.page.edit(menu.path)
    }
    MenuItem {
        objectName: "menuPlay"
        text: "Open in Video Player"
        visible: menu.facts.empty !== true
        height: visible ? implicitHeight : 0
        onTriggered: menu.page.play(menu.path)
    }
    MenuItem {
        objectName: "menuReveal"
        text: "Show in Folder"
        onTriggered: menu.page.reveal(menu.path)
    }
    MenuItem {
        objectName: "menuShare"
        text: "Share…"
        visible: menu.facts.canShare === true
        height: visible ? implicitHeight : 0
        onTriggered: menu.page.share(menu.path)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuTrash"
        text: "Move to Trash"
        onTriggered: menu.page.trashFromMenu(menu.path)
    }
}
