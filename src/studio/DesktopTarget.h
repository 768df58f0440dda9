#pragma once

#include "platform/core/Geometry.h"

#include <cstdint>
#include <string>

namespace tessary {

// What the desktop launcher picked to record: a whole display, one window, or an area of a
// display. Rectangles are in the display server's global coordinates (origin at the top-left
// of the main display, y downwards).
struct DesktopTarget {
    enum class Kind { display, window, area };
    Kind kind = Kind::display;
    std::uint32_t displayID = 0;  // display and area
    std::uint32_t windowID = 0;   // window
    Rect frame;                   // window: its frame; area: the dragged rectangle
    std::string app;              // window: the owning application's name
    int pid = 0;                  // window: the owning process

    static DesktopTarget display(std::uint32_t id) { return {Kind::display, id, 0, {}, {}, 0}; }
    static DesktopTarget window(std::uint32_t id, Rect frame, std::string app = {}, int pid = 0) {
        return {Kind::window, 0, id, frame, std::move(app), pid};
    }
    static DesktopTarget area(Rect rect, std::uint32_t display) { return {Kind::area, display, 0, rect, {}, 0}; }
    friend bool operator==(const DesktopTarget&, const DesktopTarget&) = default;
};

}  // namespace tessary
