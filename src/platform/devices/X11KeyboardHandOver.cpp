/*
 * Keeps the window type property of watched windows in step with the pointer: the normal type
 * while the pointer is inside, the types found when watching began otherwise. Crossing events and
 * raw button presses arrive on a private X connection, whose socket wakes readEvents() through a
 * notifier. That method drains the event queue, passes crossings on to setWish() and emits
 * pressedElsewhere() for presses outside the watched windows. The map of watched windows links all
 * this: watch() saves a window's own types there, and setWish() needs them to put the property
 * back.
 */
#include "platform/devices/X11KeyboardHandOver.h"

#include "platform/devices/X11Connection.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace tessary {

namespace {

// Waits for the server's answer, one round trip for each name. The 0 (only_if_exists) has the
// server create a name it does not know yet, so XCB_ATOM_NONE comes back only when the request
// fails.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                                                           nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

std::unique_ptr<X11KeyboardHandOver> X11KeyboardHandOver::open(QObject* parent) {
    auto x = x11::Connection::open();
    if (!x) return nullptr;
    return std::unique_ptr<X11KeyboardHandOver>(new X11KeyboardHandOver(std::move(*x), parent));
}

X11KeyboardHandOver::X11KeyboardHandOver(std::unique_ptr<x11::Connection> connection, QObject* parent)
    : QObject(parent), m_x(std::move(connection)) {
    xcb_connection_t* c = m_x->get();
    m_windowType = internAtom(c, "_NET_WM_WINDOW_TYPE");
    m_typeNormal = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    // Raw presses reach every client that asks for them on the root, whoever takes the press.
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    // Unless this whole chain succeeds, m_inputOpcode stays 0 and readEvents() ignores generic
    // events: windows are still watched, but pressedElsewhere() is never emitted.
    if (input && input->present) {
        xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2),
                                                                                       nullptr);
        if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2))) {
            // The request expects the mask words directly behind their header in memory, hence one
            // struct for both; the 1 in the header counts the 32-bit words that follow.
            struct {
                xcb_input_event_mask_t head;
                std::uint32_t bits;
            } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
            xcb_input_xi_select_events(c, m_x->root(), 1, &mask.head);
            m_inputOpcode = input->major_opcode;
        }
        std::free(version);
    }
    xcb_flush(c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyboardHandOver::readEvents);
}

X11KeyboardHandOver::~X11KeyboardHandOver() {
    // A property outlives the client that set it, so a window left with the normal type would keep
    // it after this connection closes. setWish() changes entries but not the map, so the loop
    // stays valid.
    for (const auto& [window, watched] : m_windows)
        if (watched.wants) setWish(window, false);
    xcb_flush(m_x->get());
}

void X11KeyboardHandOver::watch(std::uint32_t window) {
    if (m_windows.count(window)) return;
    xcb_connection_t* c = m_x->get();
    Watched watched;
    // Must come before the first setWish(), which overwrites the property: read later, the normal
    // type would be saved as the window's own. The length 32 counts 4-byte units, so at most 32
    // atoms are read.
    xcb_get_property_reply_t* types = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 32), nullptr);
    if (types && types->format == 32) {
        const auto* atoms = static_cast<const std::uint32_t*>(xcb_get_property_value(types));
        // The length is in bytes: a reply of 8 bytes holds two atoms.
        watched.ownTypes.assign(atoms, atoms + xcb_get_property_value_length(types) / 4);
    }
    std::free(types);
    m_windows.emplace(window, std::move(watched));
    // Each client selects its own events on a window: these leave the toolkit's alone.
    const std::uint32_t mask = XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    // Selecting events sends no enter event for a pointer that is already inside, so the starting
    // state has to be asked for.
    if (underPointer() == window) setWish(window, true);
    xcb_flush(c);
}

void X11KeyboardHandOver::forget(std::uint32_t window) {
    const auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    // Has to run before the entry is erased, because setWish() takes the saved types from it.
    if (it->second.wants) setWish(window, false);
    const std::uint32_t none = 0;
    xcb_change_window_attributes(m_x->get(), window, XCB_CW_EVENT_MASK, &none);
    m_windows.erase(it);
    xcb_flush(m_x->get());
}

bool X11KeyboardHandOver::wantsFocus(std::uint32_t window) const {
    const auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.wants;
}

// Only queues the property change; the callers flush once when they are done.
void X11KeyboardHandOver::setWish(std::uint32_t window, bool wants) {
    const auto it = m_windows.find(window);
    // A crossing still queued when forget() ran ends here, with no entry left to change.
    if (it == m_windows.end()) return;
    it->second.wants = wants;
    xcb_connection_t* c = m_x->get();
    if (wants) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_windowType, XCB_ATOM_ATOM, 32, 1, &m_typeNormal);
    } else if (it->second.ownTypes.empty()) {
        // An empty list means no types were read from the window, so the property is removed
        // rather than written with no atoms.
        xcb_delete_property(c, window, m_windowType);
    } else {
        const auto& own = it->second.ownTypes;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_windowType, XCB_ATOM_ATOM, 32, std::uint32_t(own.size()),
                            own.data());
    }
}

std::uint32_t X11KeyboardHandOver::underPointer() {
    xcb_connection_t* c = m_x->get();
    // The root's child under the pointer: the watched windows are top-level.
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, m_x->root()), nullptr);
    // With the pointer on another screen, the child says nothing about this root. A pointer over
    // the bare root also gives 0.
    const std::uint32_t window = pointer && pointer->same_screen ? pointer->child : xcb_window_t(XCB_WINDOW_NONE);
    std::free(pointer);
    return window;
}

void X11KeyboardHandOver::readEvents() {
    xcb_connection_t* c = m_x->get();
    bool elsewhere = false;
    // The notifier reports the socket, not single events. Events xcb has already read into its own
    // queue do not make the socket readable again, so the queue is emptied here.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        switch (e->response_type & 0x7f) {
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            // Enter and leave share their layout.
            auto* ev = reinterpret_cast<xcb_enter_notify_event_t*>(e);
            const bool enter = (e->response_type & 0x7f) == XCB_ENTER_NOTIFY;
            // A grab's own crossings say nothing of where the pointer is.
            if (ev->mode == XCB_NOTIFY_MODE_NORMAL && wantsFocus(ev->event) != enter) setWish(ev->event, enter);
            break;
        }
        case XCB_GE_GENERIC: {
            auto* ev = reinterpret_cast<xcb_ge_generic_event_t*>(e);
            if (m_inputOpcode && ev->extension == m_inputOpcode && ev->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                // The query is a round trip, skipped once one press was found elsewhere. A press
                // on the bare root gives 0, which is not in the map, and so counts as elsewhere.
                elsewhere = elsewhere || !m_windows.count(underPointer());
            }
            break;
        }
        default: break;  // errors on windows gone meanwhile among them
        }
        std::free(e);
    }
    xcb_flush(c);
    // Emitted after the loop, so several presses give one signal and a slot that calls watch() or
    // forget() does not run in the middle of the draining.
    if (elsewhere) emit pressedElsewhere();
}

}  // namespace tessary

#include "moc_X11KeyboardHandOver.cpp"
