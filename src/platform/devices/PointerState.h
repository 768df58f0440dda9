#pragma once

#include "platform/core/Geometry.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tessary {

// The shape the system shows for the pointer, as far as the capture engine tells them apart.
enum class SystemCursorKind {
    unknown = 0,   // no cursor could be read; callers keep what they had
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

    // None when the display server cannot be asked.
    virtual std::optional<PointerReading> read() = 0;
    virtual SystemCursorKind cursorKind() = 0;

    // The kind for a cursor theme name ("xterm", "hand2", "left_ptr", ...).
    static SystemCursorKind kindForCursorName(std::string_view name);
};

} // namespace tessary
