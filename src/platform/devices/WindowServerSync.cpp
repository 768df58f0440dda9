#include "platform/devices/WindowServerSync.h"

#include "platform/devices/DisplaySession.h"

#include <QGuiApplication>

#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace tessary {

namespace {

// Any request with a reply: the server answers it after every request sent before it.
void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

void syncWithWindowServer() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    roundTrip(c);
    // (An X session has no compositor to ask; the library would try "wayland-0" in its stead.)
    if (currentDisplaySession() != DisplaySession::wayland || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
    // Through XWayland the screen is the compositor's, which hears of a window hidden only when
    // XWayland passes it on: XWayland does so on each turn of its loop before it waits, and it
    // reads a second request of ours only on a later turn, so once that is answered the change
    // waits in the compositor's socket. The compositor handles what waits in its sockets
    // before it answers a round trip of ours through it, and draws every frame after without
    // the window.
    roundTrip(c);
    if (wl_display* compositor = wl_display_connect(nullptr)) {
        wl_display_roundtrip(compositor);
        wl_display_disconnect(compositor);
    }
}

}  // namespace tessary
