import QtQuick.Controls

// A command of the window's menus. `keys` are shown beside its title (CommandItem) and bound to
// it, unless `bindsKeys` is false: keys the page handles itself, or that an application-wide
// shortcut of the window handles so they also work while the window is hidden.
Action {
    property string keys
    property bool bindsKeys: true
    shortcut: bindsKeys ? keys : ""
}
