/*
 * Tells where the pointer is, whether the first button is down and what kind of cursor shows, from
 * an X connection or, in a Wayland session, from the screen cast. On X11, askAhead() sends the
 * pointer query without waiting, and the next read() collects that answer if it is recent enough
 * or asks anew. The pending query is state kept between calls, so a mutex covers it together with
 * the connection. Where no source can be had, an object that knows nothing takes its place, so
 * callers get no null pointer.
 */
#include "platform/devices/PointerState.h"

#include "platform/devices/DisplaySession.h"
#include "platform/devices/ScreenStream.h"
#include "platform/devices/X11Connection.h"

#include <xcb/xfixes.h>

#include <chrono>
#include <mutex>
#include <string>

namespace tessary {

namespace {

class X11PointerState final : public PointerState {
public:
    explicit X11PointerState(std::unique_ptr<x11::Connection> x) : m_x(std::move(x)) {}

    std::optional<PointerReading> read() override {
        std::lock_guard guard(m_lock);
        xcb_connection_t* c = m_x->get();
        xcb_query_pointer_cookie_t cookie;
        // The answer tells where the pointer was when the server handled the query. One asked 40
        // ms ago is used; one asked 250 ms ago is dropped, and a new query costs a full round
        // trip.
        if (m_asked && Clock::now() - m_askedAt <= kLongestAhead) {
            cookie = m_askedCookie;
        } else {
            // xcb keeps a reply until it is fetched or discarded, so an abandoned query has to be
            // given up explicitly or its reply would stay in memory.
            if (m_asked) xcb_discard_reply(c, m_askedCookie.sequence);
            cookie = xcb_query_pointer(c, m_x->root());
        }
        // The cookie is spent in both cases: a reply can be fetched only once, so the next read()
        // must not find it again.
        m_asked = false;
        x11::Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, cookie, nullptr));
        if (!r) return std::nullopt;
        return PointerReading{{double(r->root_x), double(r->root_y)}, (r->mask & XCB_BUTTON_MASK_1) != 0};
    }

    void askAhead() override {
        std::lock_guard guard(m_lock);
        xcb_connection_t* c = m_x->get();
        if (m_asked) xcb_discard_reply(c, m_askedCookie.sequence);
        m_askedCookie = xcb_query_pointer(c, m_x->root());
        // Without the flush the query could sit in xcb's output buffer until read(), and nothing
        // would be gained by asking early.
        xcb_flush(c);
        m_askedAt = Clock::now();
        m_asked = true;
    }

    SystemCursorKind cursorKind() override {
        std::lock_guard guard(m_lock);
        if (!m_x->hasXfixes()) return SystemCursorKind::unknown;
        xcb_connection_t* c = m_x->get();
        x11::Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> r(
            xcb_xfixes_get_cursor_image_and_name_reply(c, xcb_xfixes_get_cursor_image_and_name(c), nullptr));
        if (!r) return SystemCursorKind::unknown;
        // The name in the reply has no terminating zero, so its length is passed along. The view
        // points into r, which lives until the return.
        const std::string_view name(xcb_xfixes_get_cursor_image_and_name_name(r.get()),
                                    std::size_t(xcb_xfixes_get_cursor_image_and_name_name_length(r.get())));
        return kindForCursorName(name);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLongestAhead = std::chrono::milliseconds(100);

    std::mutex m_lock;  // guards the connection and the question asked ahead
    std::unique_ptr<x11::Connection> m_x;
    bool m_asked = false;
    xcb_query_pointer_cookie_t m_askedCookie{};
    Clock::time_point m_askedAt;
};

// Gives no reading at all rather than a position of 0, 0, which would look like a real one.
class NoPointerState final : public PointerState {
public:
    std::optional<PointerReading> read() override { return std::nullopt; }
    SystemCursorKind cursorKind() override { return SystemCursorKind::unknown; }
};

// The screen cast's pointer, or one that knows nothing.
std::shared_ptr<PointerState> waylandPointer() {
    // The service may have no pointer to offer; the fallback below covers that.
    if (auto p = ScreenCaptureService::standard()->pointer()) return p;
    return std::make_shared<NoPointerState>();
}

}  // namespace

// Compares whole names, case included: "xterm" gives iBeam, "hand2" gives pointingHand, and a name
// on neither list, such as "watch", gives arrow. The result is never unknown, which is left for a
// cursor that could not be asked for.
SystemCursorKind PointerState::kindForCursorName(std::string_view name) {
    static constexpr std::string_view text[] = {"xterm", "text", "ibeam", "vertical-text"};
    static constexpr std::string_view hand[] = {"hand",
                                                "hand1",
                                                "hand2",
                                                "pointer",
                                                "pointing_hand",
                                                "e29285e634086352946a0e7090d73106",
                                                "9d800788f1b08800ae810202380a0822"};
    for (auto n : text)
        if (name == n) return SystemCursorKind::iBeam;
    for (auto n : hand)
        if (name == n) return SystemCursorKind::pointingHand;
    return SystemCursorKind::arrow;
}

std::shared_ptr<PointerState> PointerState::open() {
    // On Wayland, XWayland sees the pointer only over its own windows; the screen cast's
    // cursor metadata tells where it is everywhere.
    if (currentDisplaySession() == DisplaySession::wayland) return waylandPointer();
    if (auto x = x11::Connection::open()) return std::make_shared<X11PointerState>(std::move(*x));
    return std::make_shared<NoPointerState>();
}

// The first call decides for the whole process: if the X server cannot be reached then, the object
// that knows nothing stays. open() decides anew on each call.
std::shared_ptr<PointerState> PointerState::standard() {
    static std::mutex lock;
    static std::shared_ptr<PointerState> state;
    std::lock_guard guard(lock);
    if (!state) {
        if (currentDisplaySession() == DisplaySession::wayland) state = waylandPointer();
        else if (auto x = x11::Connection::open()) state = std::make_shared<X11PointerState>(std::move(*x));
        else state = std::make_shared<NoPointerState>();
    }
    return state;
}

}  // namespace tessary
