#pragma once

#include "platform/core/Geometry.h"
#include "platform/cursors/CursorTheme.h"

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

// Reads the pointer picture of `shape` from the desktop's cursor theme at its nominal size
// (desktopCursorTheme()), else from the "default" theme and what it inherits. Nothing when no
// theme has such a cursor. Any thread; reads files, so call it once and keep the result.
std::optional<SystemCursorImage> systemCursorImage(SystemCursorShape shape);
std::optional<SystemCursorImage> systemCursorImage(SystemCursorShape shape, const CursorTheme& theme);

}  // namespace tessary
