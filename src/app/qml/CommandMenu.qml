import QtQuick
import QtQuick.Controls

// A menu of the window's menu bar. The style gives every menu one fixed width, which elides
// longer titles and their keys: this one is as wide as its widest entry, and never narrower
// than the style's width.
Menu {
    id: menu
    delegate: CommandItem {}
    width: {
        let widest = implicitWidth
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        return Math.ceil(widest)
    }
}
