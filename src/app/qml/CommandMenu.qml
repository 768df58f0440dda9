import QtQuick
import QtQuick.Controls

// A menu of the window's menu bar. The style gives every menu one fixed width, which elides
// longer titles and their keys: this one is as wide as its widest entry, and never narrower
// than the style's width.
//
// A menu of the bar itself is closed with Esc through its title, as a click on the title closes
// it: the bar then knows the menu is shut, and the next click on a title opens one. Closed by the
// popup's own Esc handling while the pointer rested on its title, the bar still took the menu
// for open and spent the next click on that title closing it.
Menu {
    id: menu
    // The bar's title item of this menu (set by the bar); null for a submenu.
    property Item barItem: null
    delegate: CommandItem {}
    // Taken before the popup's own Esc; an open submenu above keeps Esc for itself.
    Shortcut {
        sequence: "Esc"
        enabled: menu.barItem !== null && menu.opened
        onActivated: {
            if (menu.barItem.highlighted) menu.barItem.triggered()
            if (menu.visible) menu.close()
        }
    }
    width: {
        let widest = implicitWidth
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        return Math.ceil(widest)
    }
}
