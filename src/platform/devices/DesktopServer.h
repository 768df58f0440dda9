#pragma once

#include "platform/core/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessary {

// What the desktop panels ask of the display server beyond capture. Each call opens its own
// short connection (any thread); a server that cannot be reached answers "no" / nothing.
namespace DesktopServer {

// True when a compositing manager owns the screen's _NET_WM_CM selection: only then do
// see-through windows show what lies beneath them; without one, their transparent parts are
// drawn black and callers shape such windows with masks instead.
bool compositingManagerRunning();

// Limits where `window` takes the pointer to `rects` (window pixels; none: nowhere), leaving
// what it shows alone: its X input shape. Xwayland hands the shape on as the surface's input
// region, so the desktop's own windows beneath take the rest. False when the server refused.
bool setInputShape(std::uint32_t window, const std::vector<Rect>& rects);

// A window's icon from _NET_WM_ICON: the entry whose size is nearest to `preferredSize` (the
// smallest one at least that large, else the largest), as non-premultiplied ARGB pixels, row
// by row. Nothing when the window has no icon or is gone.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
std::optional<Icon> windowIcon(std::uint32_t window, int preferredSize);
// A running application's icon: the icon of its topmost shown window that has one (X11 knows
// icons per window; _NET_WM_PID ties windows to their process). Nothing when the process has
// no such window.
std::optional<Icon> applicationIcon(int processID, int preferredSize);

}  // namespace DesktopServer
}  // namespace tessary
