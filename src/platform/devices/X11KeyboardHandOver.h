#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tessary {

namespace x11 {
class Connection;
}

// Lets override-redirect windows take the keyboard when clicked through XWayland, where the X
// server gives keys only to what the compositor's own window manager allows.
//
// A wlroots compositor (sway) hands the keyboard to an override-redirect window on a click only
// when its _NET_WM_WINDOW_TYPE wants focus (not a utility, menu, tooltip, notification, splash
// or drag window), and does so also the moment such a window is mapped; and its window manager
// puts the X input focus straight back when a client moves it to a window the compositor did
// not focus itself (an override-redirect window never is). So a watched window says it wants
// focus only while the pointer is over it: mapped as what its toolkit made it (a utility
// window), it takes nothing from the application the user works in, and a click on it gives
// XWayland the keyboard; the client then holds the keys with a keyboard grab of its own, which
// is given back on pressedElsewhere().
//
// GUI thread only (events come through the event loop on a connection of the watch's own).
class X11KeyboardHandOver : public QObject {
    Q_OBJECT

public:
    // Nothing when the X server cannot be reached.
    static std::unique_ptr<X11KeyboardHandOver> open(QObject* parent = nullptr);
    ~X11KeyboardHandOver() override;

    // Starts watching a shown window: while the pointer is over it, it wants focus.
    void watch(std::uint32_t window);
    // Stops watching a window about to be hidden, giving it back its own window type so that
    // it is mapped again without taking the keyboard.
    void forget(std::uint32_t window);
    // True while `window` says it wants focus (the pointer over it).
    bool wantsFocus(std::uint32_t window) const;

signals:
    // A button was pressed on another window than the watched ones (an X window; Wayland
    // windows are not seen): the user turned to it, and a keyboard grab should end.
    void pressedElsewhere();

private:
    explicit X11KeyboardHandOver(std::unique_ptr<x11::Connection> connection, QObject* parent);
    void readEvents();
    void setWish(std::uint32_t window, bool wants);
    std::uint32_t underPointer();  // the top-level window under the pointer, 0 for none

    struct Watched {
        std::vector<std::uint32_t> ownTypes;  // _NET_WM_WINDOW_TYPE as its toolkit set it
        bool wants = false;
    };
    std::unique_ptr<x11::Connection> m_x;
    QSocketNotifier* m_notifier = nullptr;
    std::map<std::uint32_t, Watched> m_windows;
    std::uint32_t m_windowType = 0;
    std::uint32_t m_typeNormal = 0;
    std::uint8_t m_inputOpcode = 0;  // XInput's major opcode; 0 without XInput 2.2
};

}  // namespace tessary
