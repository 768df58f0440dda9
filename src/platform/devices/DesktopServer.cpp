/*
 * Asks the X server whether windows are composited and what icon a window or process has, and sets
 * where a window takes the pointer. Nothing is kept between calls, and a call blocks for several
 * round trips, since each reply is awaited before the next step. The two icon lookups differ in
 * how they find the window, then share one parser that walks the property's packed list of
 * pictures. A failed step ends the call early with false or nothing, so a caller cannot tell a
 * lost server from a plain no.
 */
#include "platform/devices/DesktopServer.h"

#include "platform/devices/X11Connection.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tessary::DesktopServer {
namespace {

xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back when
    // the request failed, not when the name is new.
    x11::Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen number of $DISPLAY (":0.1" is screen 1); 0 when it names none.
int screenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    // The dot is searched for after the last colon, so dots in a host name do not count:
    // "host.lan:0.1" gives 1 and "host.lan:0" gives 0.
    const char* colon = std::strrchr(display, ':');
    const char* dot = colon ? std::strchr(colon, '.') : nullptr;
    return dot ? std::atoi(dot + 1) : 0;
}

std::optional<Icon> iconOf(xcb_connection_t* c, xcb_atom_t atom, std::uint32_t window, int preferredSize) {
    // Icons are small; 4 MB of 32-bit words covers every size a client sets.
    x11::Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1u << 20), nullptr));
    // A property the window lacks comes back with format 0, so this also covers windows without an
    // icon.
    if (!r || r->format != 32) return std::nullopt;
    const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    const std::size_t count = std::size_t(xcb_get_property_value_length(r.get())) / 4;
    // An index equal to count means no entry has been chosen yet.
    std::size_t best = count;
    std::uint32_t bestW = 0, bestH = 0;
    // Each entry is a width, a height and then width × height pixels. With preferredSize 48 and
    // widths 16, 32, 64, 128, the choice moves from 16 to 32 to 64 and stays there, because 128 is
    // large enough but wider than needed.
    for (std::size_t i = 0; i + 2 <= count;) {
        const std::uint32_t w = words[i], h = words[i + 1];
        const std::size_t n = std::size_t(w) * h;
        // An entry that is empty, oversized or longer than the remaining data ends the walk, since
        // the start of the next one can no longer be known. Entries accepted before it still
        // count.
        if (w == 0 || h == 0 || w > 4096 || h > 4096 || i + 2 + n > count) break;
        const bool large = int(w) >= preferredSize;
        const bool bestLarge = best != count && int(bestW) >= preferredSize;
        if (best == count || (large && (!bestLarge || w < bestW)) || (!large && !bestLarge && w > bestW)) {
            best = i;
            bestW = w;
            bestH = h;
        }
        i += 2 + n;
    }
    if (best == count) return std::nullopt;
    Icon icon;
    icon.width = int(bestW);
    icon.height = int(bestH);
    icon.argb.assign(words + best + 2, words + best + 2 + std::size_t(bestW) * bestH);
    return icon;
}

}  // namespace

bool compositingManagerRunning() {
    auto x = x11::Connection::open();
    if (!x) return false;
    xcb_connection_t* c = (*x)->get();
    // The selection is named per screen: DISPLAY ":0.1" asks for "_NET_WM_CM_S1".
    const xcb_atom_t selection = intern(c, "_NET_WM_CM_S" + std::to_string(screenNumber()));
    if (selection == XCB_ATOM_NONE) return false;
    x11::Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r && r->owner != XCB_NONE;
}

bool setInputShape(std::uint32_t window, const std::vector<Rect>& rects) {
    auto x = x11::Connection::open();
    if (!x) return false;
    xcb_connection_t* c = (*x)->get();
    // XFixes answers only a client that said which version it speaks.
    x11::Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!version || version->major_version < 2) return false;
    std::vector<xcb_rectangle_t> list;
    list.reserve(rects.size());
    for (const Rect& r : rects) {
        const Rect n = r.integral();
        // Empty rectangles are dropped. If none remain, the region is empty and the window takes
        // the pointer nowhere.
        if (n.width() <= 0 || n.height() <= 0) continue;
        list.push_back({std::int16_t(n.x()), std::int16_t(n.y()), std::uint16_t(n.width()), std::uint16_t(n.height())});
    }
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, std::uint32_t(list.size()), list.data());
    xcb_void_cookie_t set = xcb_xfixes_set_window_shape_region_checked(c, window, XCB_SHAPE_SK_INPUT, 0, 0, region);
    // The server handles requests in order and the window keeps its own copy of the shape, so the
    // region can go at once.
    xcb_xfixes_destroy_region(c, region);
    // Waits for the server's verdict on the shape request; a region that could not be created
    // shows up here too, as an error of that request.
    x11::Reply<xcb_generic_error_t> error(xcb_request_check(c, set));
    return !error;
}

std::optional<Icon> windowIcon(std::uint32_t window, int preferredSize) {
    auto x = x11::Connection::open();
    if (!x) return std::nullopt;
    xcb_connection_t* c = (*x)->get();
    const xcb_atom_t atom = intern(c, "_NET_WM_ICON");
    if (atom == XCB_ATOM_NONE) return std::nullopt;
    return iconOf(c, atom, window, preferredSize);
}

std::optional<Icon> applicationIcon(int processID, int preferredSize) {
    if (processID <= 0) return std::nullopt;
    auto x = x11::Connection::open();
    if (!x) return std::nullopt;
    x11::Connection& connection = **x;
    const xcb_atom_t atom = intern(connection.get(), "_NET_WM_ICON");
    if (atom == XCB_ATOM_NONE) return std::nullopt;
    // Topmost first: the window the user saw last speaks for its application.
    const std::vector<x11::TopLevel> tops = connection.topLevels();
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and do
        // not stand for the application.
        if (!top->viewable || top->overrideRedirect) continue;
        const xcb_window_t client = connection.findClient(top->frame);
        if (connection.owner(client).processID != processID) continue;
        // A matching window without a usable icon does not end the search; the next one down may
        // have one.
        if (auto icon = iconOf(connection.get(), atom, client, preferredSize)) return icon;
    }
    return std::nullopt;
}

}  // namespace tessary::DesktopServer
