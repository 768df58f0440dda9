/*
 * A separate X connection listens to the root window's children, and a socket notifier turns its
 * traffic into calls on the Qt event loop. Each wake-up drains the queued events, notes whether
 * another window was configured, mapped or circulated, and answers with at most one raise of the
 * whole list. keepOnTop replaces that list and raises it without waiting for an event.
 */
#include "platform/devices/X11StackingWatch.h"

#include "platform/devices/X11Connection.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace tessary {

std::unique_ptr<X11StackingWatch> X11StackingWatch::open(QObject* parent) {
    auto x = x11::Connection::open();
    if (!x) return nullptr;
    return std::unique_ptr<X11StackingWatch>(new X11StackingWatch(std::move(*x), parent));
}

X11StackingWatch::X11StackingWatch(std::unique_ptr<x11::Connection> connection, QObject* parent)
    : QObject(parent), m_x(std::move(connection)) {
    xcb_connection_t* c = m_x->get();
    // Every client selects its own events on the root: this one sees its children's changes.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_x->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11StackingWatch::readEvents);
}

X11StackingWatch::~X11StackingWatch() = default;

void X11StackingWatch::keepOnTop(std::vector<std::uint32_t> windows) {
    m_windows = std::move(windows);
    raise();
}

void X11StackingWatch::readEvents() {
    xcb_connection_t* c = m_x->get();
    bool rose = false;
    // Raising the kept windows can itself bring back ConfigureNotify events for them; without this
    // test one raise could set off the next.
    const auto ours = [this](xcb_window_t w) { return std::find(m_windows.begin(), m_windows.end(), w) != m_windows.end(); };
    // Runs until the queue is empty: xcb may have read several events off the socket at once, and
    // the notifier would not fire again for those.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        switch (e->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            rose = rose || (ev->event == m_x->root() && !ours(ev->window));
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
            rose = rose || (ev->event == m_x->root() && !ours(ev->window));
            break;
        }
        case XCB_CIRCULATE_NOTIFY: rose = true; break;
        default: break;
        }
        std::free(e);
    }
    if (rose && !m_windows.empty()) {
        ++m_raises;
        raise();
    }
}

void X11StackingWatch::raise() {
    xcb_connection_t* c = m_x->get();
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Each window in turn goes above its siblings: for {A, B}, A comes to the top first, then B
    // above it.
    for (std::uint32_t w : m_windows) xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

}  // namespace tessary

#include "moc_X11StackingWatch.cpp"
