/*
 * Talks to the X server over a connection of its own to describe monitors and windows and to copy
 * window pictures through shared memory. open() comes first: it finds the screen, records which
 * extensions can be used and looks up the atoms that the later queries rely on. Windows are listed
 * as top-level frames, findClient() leads from a frame to the application's window, and title()
 * and owner() read that window's properties. Windows may vanish between two requests, so a missing
 * reply is treated as an ordinary result and not as an error. ShmSegment keeps one shared block
 * and reuses it from picture to picture.
 */
#include "platform/devices/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace tessary::x11 {

namespace {

// Shared by describe() and topLevels(), so both report windows by the same rules.
void fill(TopLevel& t, const xcb_get_window_attributes_reply_t& attr, const xcb_get_geometry_reply_t& geo) {
    t.viewable = attr.map_state == XCB_MAP_STATE_VIEWABLE;
    t.overrideRedirect = attr.override_redirect != 0;
    t.inputOutput = attr._class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    const double b = geo.border_width;
    // X gives the position of the border's outer corner but the size without the border, so only
    // the size grows: 100 wide with a border of 2 gives 104.
    t.rect = {double(geo.x), double(geo.y), double(geo.width) + 2 * b, double(geo.height) + 2 * b};
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!r) return {};
    // The name in the reply has no terminating null, so its length must be passed.
    return std::string(xcb_get_atom_name_name(r.get()), std::size_t(xcb_get_atom_name_name_length(r.get())));
}

}  // namespace

Result<std::unique_ptr<Connection>, DeviceError> Connection::open() {
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    // xcb reports a failed connection through an object in an error state, which still has to be
    // disconnected to be freed.
    if (!conn || xcb_connection_has_error(conn)) {
        if (conn) xcb_disconnect(conn);
        return DeviceError{DeviceErrorCode::displayServerUnavailable, "xcb_connect failed"};
    }
    std::unique_ptr<Connection> x(new Connection);
    // From here the Connection owns conn, so the return for a missing screen below disconnects
    // through the destructor.
    x->m_conn = conn;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // The display name selects the screen: ":0.1" gives number 1, so the iterator moves on once.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return DeviceError{DeviceErrorCode::displayServerUnavailable, "no X screen"};
    x->m_screen = it.data;
    x->m_root = it.data->root;

    // The four requests go out before the first reply is awaited, which costs one round trip in
    // place of four.
    auto shmCookie = xcb_shm_query_version(conn);
    auto compCookie = xcb_composite_query_version(conn, 0, 4);
    auto fixesCookie = xcb_xfixes_query_version(conn, 4, 0);
    auto randrCookie = xcb_randr_query_version(conn, 1, 5);
    Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(conn, shmCookie, nullptr));
    Reply<xcb_composite_query_version_reply_t> comp(xcb_composite_query_version_reply(conn, compCookie, nullptr));
    Reply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(conn, fixesCookie, nullptr));
    Reply<xcb_randr_query_version_reply_t> randr(xcb_randr_query_version_reply(conn, randrCookie, nullptr));
    x->m_hasShm = bool(shm);
    x->m_hasComposite = comp && (comp->major_version > 0 || comp->minor_version >= 2);
    x->m_hasXfixes = fixes && fixes->major_version >= 2;
    x->m_hasRandr = bool(randr);
    // Monitor requests exist from RandR 1.5 on: 1.4 fails this test, 1.5 and 2.0 pass it.
    x->m_hasRandrMonitors = randr && (randr->major_version > 1 || randr->minor_version >= 5);
    if (x->m_hasRandr) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_randr_id);
        // The server assigns extension event numbers when it runs, so RandR events can be
        // recognised only relative to this base.
        if (ext && ext->present) x->m_randrEventBase = ext->first_event;
    }

    Atoms& a = x->m_atoms;
    a.netClientList = x->intern("_NET_CLIENT_LIST");
    a.netClientListStacking = x->intern("_NET_CLIENT_LIST_STACKING");
    a.netWmName = x->intern("_NET_WM_NAME");
    a.netWmPid = x->intern("_NET_WM_PID");
    a.netWmWindowType = x->intern("_NET_WM_WINDOW_TYPE");
    a.netWmState = x->intern("_NET_WM_STATE");
    a.netWmStateAbove = x->intern("_NET_WM_STATE_ABOVE");
    a.netWmStateHidden = x->intern("_NET_WM_STATE_HIDDEN");
    a.netWmStateBelow = x->intern("_NET_WM_STATE_BELOW");
    a.typeDesktop = x->intern("_NET_WM_WINDOW_TYPE_DESKTOP");
    a.typeDock = x->intern("_NET_WM_WINDOW_TYPE_DOCK");
    a.typeMenu = x->intern("_NET_WM_WINDOW_TYPE_MENU");
    a.typePopupMenu = x->intern("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    a.typeDropdownMenu = x->intern("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
    a.typeTooltip = x->intern("_NET_WM_WINDOW_TYPE_TOOLTIP");
    a.typeNotification = x->intern("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    a.typeSplash = x->intern("_NET_WM_WINDOW_TYPE_SPLASH");
    a.wmState = x->intern("WM_STATE");
    a.utf8String = x->intern("UTF8_STRING");
    a.netSupportingWmCheck = x->intern("_NET_SUPPORTING_WM_CHECK");
    return x;
}

Connection::~Connection() {
    if (m_conn) xcb_disconnect(m_conn);
}

xcb_atom_t Connection::intern(const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes
    // back only when the request itself fails.
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Read from the setup data received on connecting, without a round trip.
Rect Connection::rootRect() const { return {0, 0, double(m_screen->width_in_pixels), double(m_screen->height_in_pixels)}; }

// Tries three sources in turn: RandR monitors, then connected outputs on servers without monitor
// support, and finally the whole root window. The result is therefore never empty.
std::vector<ShareableDisplay> Connection::displays() {
    std::vector<ShareableDisplay> out;
    if (m_hasRandrMonitors) {
        // The last argument, 1, asks for active monitors only.
        Reply<xcb_randr_get_monitors_reply_t> r(
            xcb_randr_get_monitors_reply(m_conn, xcb_randr_get_monitors(m_conn, m_root, 1), nullptr));
        if (r) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                if (m->width == 0 || m->height == 0) continue;
                ShareableDisplay d;
                const int outputs = xcb_randr_monitor_info_outputs_length(m);
                // The first output's id is used so that ids match those of the output path below.
                // A monitor without outputs falls back to its name atom.
                d.displayID = outputs > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
                d.name = atomName(m_conn, m->name);
                d.frame = {double(m->x), double(m->y), double(m->width), double(m->height)};
                d.isPrimary = m->primary != 0;
                out.push_back(std::move(d));
            }
        }
    } else if (m_hasRandr) {
        // The "current" request returns what the server already knows, where the plain one may
        // probe the hardware and take much longer.
        Reply<xcb_randr_get_screen_resources_current_reply_t> res(xcb_randr_get_screen_resources_current_reply(
            m_conn, xcb_randr_get_screen_resources_current(m_conn, m_root), nullptr));
        Reply<xcb_randr_get_output_primary_reply_t> primary(
            xcb_randr_get_output_primary_reply(m_conn, xcb_randr_get_output_primary(m_conn, m_root), nullptr));
        if (res) {
            const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
            const int count = xcb_randr_get_screen_resources_current_outputs_length(res.get());
            for (int i = 0; i < count; ++i) {
                Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
                    m_conn, xcb_randr_get_output_info(m_conn, outputs[i], res->config_timestamp), nullptr));
                // An output without a CRTC shows no picture, even if a monitor is plugged in.
                if (!info || info->crtc == XCB_NONE || info->connection != XCB_RANDR_CONNECTION_CONNECTED) continue;
                Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                    m_conn, xcb_randr_get_crtc_info(m_conn, info->crtc, res->config_timestamp), nullptr));
                if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
                ShareableDisplay d;
                d.displayID = outputs[i];
                d.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                              std::size_t(xcb_randr_get_output_info_name_length(info.get())));
                d.frame = {double(crtc->x), double(crtc->y), double(crtc->width), double(crtc->height)};
                d.isPrimary = primary && primary->output == outputs[i];
                out.push_back(std::move(d));
            }
        }
    }
    // Reached without RandR, but also when its requests failed or no monitor was active.
    if (out.empty()) {
        ShareableDisplay d;
        d.displayID = 1;
        d.name = "screen";
        d.frame = rootRect();
        d.isPrimary = true;
        out.push_back(std::move(d));
    }
    return out;
}

// Returns nullopt when the property is missing or has another type or format, which keeps that
// case apart from a list that is present but empty. The length limit counts 32-bit units, so at
// most 65536 values are read.
std::optional<std::vector<std::uint32_t>> Connection::cardinalList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, property, type, 0, 1u << 16), nullptr));
    if (!r || r->type != type || r->format != 32) return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 12 bytes are 3 values.
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return std::vector<std::uint32_t>(v, v + n);
}

// The limit is again in 32-bit units, so up to 65536 bytes are read. Null bytes inside the value
// are kept, which owner() needs to split WM_CLASS.
std::string Connection::stringProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, property, type, 0, 1u << 14), nullptr));
    if (!r || r->format != 8 || (type != XCB_ATOM_ANY && r->type != type)) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       std::size_t(xcb_get_property_value_length(r.get())));
}

std::optional<std::string> Connection::title(xcb_window_t client) {
    std::string name = stringProperty(client, m_atoms.netWmName, m_atoms.utf8String);
    // Older programs set only WM_NAME, whose text type varies, so any type is accepted.
    if (name.empty()) name = stringProperty(client, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    if (name.empty()) return std::nullopt;
    return name;
}

WindowOwner Connection::owner(xcb_window_t client) {
    WindowOwner o;
    if (auto pid = cardinalList(client, m_atoms.netWmPid, XCB_ATOM_CARDINAL); pid && !pid->empty())
        o.processID = int((*pid)[0]);
    // WM_CLASS is "instance\0class\0"; the class names the application.
    const std::string cls = stringProperty(client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!cls.empty()) {
        const std::size_t nul = cls.find('\0');
        // For "term\0Terminal\0" the first null is at 4, the rest is "Terminal\0", and cutting it
        // at its own null leaves "Terminal".
        if (nul != std::string::npos && nul + 1 < cls.size()) {
            std::string second = cls.substr(nul + 1);
            if (const std::size_t end = second.find('\0'); end != std::string::npos) second.resize(end);
            o.windowClass = second;
        }
        // With no class part the instance name stands in: "term\0" gives "term". If there is no
        // null at all, substr() takes the whole string.
        if (o.windowClass.empty()) o.windowClass = cls.substr(0, nul);
    }
    return o;
}

// The server answers a request for a destroyed window with an error, which arrives here as a null
// reply.
bool Connection::exists(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr));
    return bool(r);
}

xcb_window_t Connection::findClient(xcb_window_t frame) {
    // A reparenting window manager puts the client (the window with WM_STATE) somewhere below
    // its frame; without a window manager the top-level window is the client.
    std::deque<std::pair<xcb_window_t, int>> queue{{frame, 0}};
    while (!queue.empty()) {
        auto [w, depth] = queue.front();
        queue.pop_front();
        // Asks for zero bytes of the value, since the type in the reply already tells whether the
        // property is there.
        Reply<xcb_get_property_reply_t> st(
            xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, m_atoms.wmState, m_atoms.wmState, 0, 0), nullptr));
        if (st && st->type == m_atoms.wmState) return w;
        // The search goes level by level, so the window nearest the frame wins. The frame is depth
        // 0; windows at depth 3 are still tested, but their children are not, which bounds the
        // number of round trips.
        if (depth >= 3) continue;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
        // The window closed during the search; the others in the queue may still hold the client.
        if (!tree) continue;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) queue.emplace_back(kids[i], depth + 1);
    }
    return frame;
}

// Refreshes a window from top.frame, which the caller must have set. When the window is gone it
// returns false and leaves the other fields as they were.
bool Connection::describe(TopLevel& top) {
    auto attrCookie = xcb_get_window_attributes(m_conn, top.frame);
    auto geoCookie = xcb_get_geometry(m_conn, top.frame);
    Reply<xcb_get_window_attributes_reply_t> attr(xcb_get_window_attributes_reply(m_conn, attrCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(m_conn, geoCookie, nullptr));
    if (!attr || !geo) return false;
    fill(top, *attr, *geo);
    return true;
}

std::vector<TopLevel> Connection::topLevels() {
    std::vector<TopLevel> out;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
    if (!tree) return out;
    // The server lists children from bottom to top, and the result keeps that stacking order.
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    // Every request first, then every reply: one round trip for the whole list.
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        cookies.emplace_back(xcb_get_window_attributes(m_conn, kids[i]), xcb_get_geometry(m_conn, kids[i]));
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // Both replies are collected before either is checked, so neither is left waiting in xcb
        // when the window is gone.
        Reply<xcb_get_window_attributes_reply_t> attr(
            xcb_get_window_attributes_reply(m_conn, cookies[std::size_t(i)].first, nullptr));
        Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(m_conn, cookies[std::size_t(i)].second, nullptr));
        if (!attr || !geo) continue;  // gone meanwhile
        TopLevel t;
        t.frame = kids[i];
        fill(t, *attr, *geo);
        out.push_back(t);
    }
    return out;
}

// Has the server draw each top-level window into storage of its own, so that covered parts keep
// their contents. In automatic mode the server still puts the windows on the screen itself.
// Success is remembered; after a failure the next call tries again.
bool Connection::redirectTopLevels() {
    if (!m_hasComposite) return false;
    if (m_redirected) return true;
    xcb_void_cookie_t c = xcb_composite_redirect_subwindows_checked(m_conn, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    Reply<xcb_generic_error_t> err(xcb_request_check(m_conn, c));
    m_redirected = !err;
    return m_redirected;
}

ShmSegment::~ShmSegment() { release(); }

// m_address tells whether a segment is attached, so repeated calls do nothing more.
void ShmSegment::release() {
    if (m_address) {
        xcb_shm_detach(m_x.get(), m_segment);
        // xcb only buffers the detach; without the flush the server could hold on to the memory
        // until some later request.
        xcb_flush(m_x.get());
        shmdt(m_address);
    }
    m_address = nullptr;
    m_size = 0;
}

// Reuses the segment while it is large enough and otherwise replaces it, so the old contents and
// address are lost when it grows.
bool ShmSegment::ensure(std::size_t bytes) {
    if (m_address && m_size >= bytes) return true;
    release();
    // At least 64 KiB, so small windows of differing sizes share one segment: 100 by 50 pixels
    // need 20000 bytes and get 65536.
    const std::size_t size = std::max<std::size_t>(bytes, 1 << 16);
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    // shmat() reports failure as -1, not null. Nothing is attached yet, so the id has to be
    // removed here or the segment would outlive the process.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_segment = xcb_generate_id(m_x.get());
    // The check waits until the server has handled the attach. This has to happen before the
    // removal below, since the server might not be able to attach by an id already marked.
    Reply<xcb_generic_error_t> err(
        xcb_request_check(m_x.get(), xcb_shm_attach_checked(m_x.get(), m_segment, std::uint32_t(id), 0)));
    // Marked for removal at once: the segment goes away with the last attachment, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    // m_address is still null at this point, so release() would not undo our own attachment.
    if (err) {
        shmdt(address);
        return false;
    }
    m_address = address;
    m_size = size;
    return true;
}

// On success the picture starts at the beginning of the segment and lasts until the next read or
// release. Empty sizes are refused before the casts to unsigned could turn a negative number into
// a huge one.
bool ShmSegment::read(xcb_drawable_t drawable, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (!ensure(std::size_t(width) * std::size_t(height) * 4)) return false;
    xcb_generic_error_t* e = nullptr;
    // Passing &e brings an error back here; with null it would land in the connection's event
    // queue.
    Reply<xcb_shm_get_image_reply_t> r(
        xcb_shm_get_image_reply(m_x.get(),
                                xcb_shm_get_image(m_x.get(), drawable, std::int16_t(x), std::int16_t(y), std::uint16_t(width),
                                                  std::uint16_t(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
                                &e));
    Reply<xcb_generic_error_t> err(e);
    // Depths 24 and 32 are normally stored with 4 bytes a pixel, which is what was reserved above.
    // Other depths are reported as a failure.
    return r && !err && (r->depth == 24 || r->depth == 32);
}

}  // namespace tessary::x11
