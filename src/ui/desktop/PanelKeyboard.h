#pragma once

class QWindow;

namespace tessary::PanelKeyboard {

// Through XWayland, a panel (an override-redirect window) takes the keyboard when clicked, as
// it does on X11: while the pointer is over a shown panel it asks the compositor for the focus
// a click gives (see X11KeyboardHandOver), and the click itself holds the keys with a keyboard
// grab, which ends when a button is pressed on another X window or the panel hides. Nothing
// elsewhere: on X11 the window manager and Qt's own activation do it, and natively Qt's
// Wayland platform does.
//
// GUI thread.
void shown(QWindow* panel);
void hidden(QWindow* panel);

}  // namespace tessary::PanelKeyboard
