#pragma once

#include "platform/core/Geometry.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tessary {

// The shape the system shows for the pointer, as far as the capture engine tells them apart.
enum class SystemCursorKind {
    unknown = 0,  // no cursor could be read; callers keep what they had
    arrow,
    iBeam,         // text insertion
    pointingHand,  // links and buttons
};

struct PointerReading {
    Point location;  // global display coordinates (root pixels, top-left origin)
    bool leftButtonDown = false;
};

// Where the pointer is and what it looks like. Thread-safe; every call asks the display server.
class PointerState {
public:
    virtual ~PointerState() = default;
    // The X11 reader when a display can be reached, else a reader that knows nothing.
    static std::shared_ptr<PointerState> standard();
    // The same, on a connection of its own rather than standard()'s shared one: for a reader
    // that asks ahead (askAhead), so that no other reader takes its answer.
    static std::shared_ptr<PointerState> open();

    // None when the display server cannot be asked.
    virtual std::optional<PointerReading> read() = 0;
    // Asks the display server now for the next read(), without waiting: that read() takes
    // this answer, which has usually arrived by then, instead of waiting for a round trip that
    // a busy machine may be slow to schedule. The reading is then as old as the question; one
    // older than 100 ms is not used (read() asks anew). A reader that reads once a tick asks
    // ahead at the end of each tick.
    virtual void askAhead() {}
    virtual SystemCursorKind cursorKind() = 0;

    // The kind for a cursor theme name ("xterm", "hand2", "left_ptr", ...).
    static SystemCursorKind kindForCursorName(std::string_view name);
};

}  // namespace tessary
