#pragma once

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/devices/ShareableContent.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::x11 {

// Replies of xcb are malloc'ed; they live in this pointer.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Facts about one top-level window (a child of the root), as the grabbers need them.
struct TopLevel {
    xcb_window_t frame = 0;   // the child of the root (the decoration frame under a window manager)
    xcb_window_t client = 0;  // the application's window inside it (the frame itself without one)
    Rect rect;                // outer rectangle, border included, in root coordinates
    bool viewable = false;
    bool overrideRedirect = false;
    bool inputOutput = true;
};

// What identifies the application of a client window.
struct WindowOwner {
    int processID = 0;
    std::string windowClass;
};

// One connection to the X server with the atoms and extensions the capture code uses. Not
// shared between threads: each stream and each caller that needs the server opens its own.
class Connection {
public:
    static Result<std::unique_ptr<Connection>, DeviceError> open();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    xcb_screen_t* screen() const { return m_screen; }
    Rect rootRect() const;

    bool hasShm() const { return m_hasShm; }
    bool hasComposite() const { return m_hasComposite; }
    bool hasXfixes() const { return m_hasXfixes; }
    bool hasRandr() const { return m_hasRandr; }
    bool hasRandrMonitors() const { return m_hasRandrMonitors; }
    std::uint8_t randrEventBase() const { return m_randrEventBase; }

    struct Atoms {
        xcb_atom_t netClientList, netClientListStacking, netWmName, netWmPid, netWmWindowType, netWmState, netWmStateAbove,
            netWmStateHidden, netWmStateBelow, typeDesktop, typeDock, typeMenu, typePopupMenu, typeDropdownMenu, typeTooltip,
            typeNotification, typeSplash, wmState, utf8String, netSupportingWmCheck;
    };
    const Atoms& atoms() const { return m_atoms; }

    // The displays: RandR monitors (or CRTCs), else the whole root as one display.
    std::vector<ShareableDisplay> displays();
    // Children of the root, bottom to top, with their client windows.
    std::vector<TopLevel> topLevels();
    // Fills `top` from the server; false when the window no longer exists.
    bool describe(TopLevel& top);
    xcb_window_t findClient(xcb_window_t frame);
    WindowOwner owner(xcb_window_t client);
    std::optional<std::string> title(xcb_window_t client);
    // True when the window exists (a request on it does not fail).
    bool exists(xcb_window_t window);
    // Redirects every top-level window into its own pixmap (automatic: the server still draws
    // the screen), so windows can be read even where others cover them. Once per connection.
    bool redirectTopLevels();

    std::optional<std::vector<std::uint32_t>> cardinalList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    std::string stringProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

private:
    Connection() = default;
    xcb_atom_t intern(const char* name);

    xcb_connection_t* m_conn = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_root = 0;
    bool m_hasShm = false;
    bool m_hasComposite = false;
    bool m_hasXfixes = false;
    bool m_hasRandr = false;
    bool m_hasRandrMonitors = false;
    bool m_redirected = false;
    std::uint8_t m_randrEventBase = 0;
    Atoms m_atoms{};
};

// A shared-memory segment the server writes images into (MIT-SHM), grown on demand.
class ShmSegment {
public:
    explicit ShmSegment(Connection& connection) : m_x(connection) {}
    ~ShmSegment();
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    // Reads a rectangle of a window or pixmap as 32-bit pixels (B, G, R, X) into the segment,
    // rows of width × 4 bytes. False when the drawable is gone or the rectangle is outside it.
    bool read(xcb_drawable_t drawable, int x, int y, int width, int height);
    std::uint8_t* data() const { return static_cast<std::uint8_t*>(m_address); }
    // Makes the segment hold at least `bytes`, its contents undefined. False when it cannot.
    bool ensure(std::size_t bytes);

private:
    void release();

    Connection& m_x;
    std::uint32_t m_segment = 0;
    int m_id = -1;
    void* m_address = nullptr;
    std::size_t m_size = 0;
};

}  // namespace tessary::x11
