#include "platform/devices/WindowServerSync.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessary {

void syncWithWindowServer() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    // Any request with a reply: the server answers it after every request sent before it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace tessary
