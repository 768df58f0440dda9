#pragma once

#include "platform/core/Geometry.h"

#include <QImage>

#include <optional>

namespace tessary {

// The three pointer shapes the application draws itself in the system's own style.
enum class SystemCursorShape {
    arrow,
    iBeam,
    pointingHand,
};

// One system pointer picture. `size` and `hotSpot` are in points (logical pixels of the screen,
// the hot spot from the top-left corner); `image` holds at least one pixel per point and
// usually more (the largest picture the theme offers), premultiplied ARGB.
struct SystemCursorImage {
    QImage image;
    Size size;
    Point hotSpot;
};

// Reads the pointer picture of `shape` from the desktop's cursor theme ($XCURSOR_THEME, else
// the "default" theme and what it inherits) at the desktop's nominal cursor size
// ($XCURSOR_SIZE, else 24 points). Nothing when the theme has no such cursor. Any thread;
// reads files, so call it once and keep the result.
std::optional<SystemCursorImage> systemCursorImage(SystemCursorShape shape);

} // namespace tessary
