#pragma once

#include "layout/Framer.h"
#include "platform/core/Geometry.h"

#include <optional>

namespace tessary {

// How a pointer position recorded on the recorded canvas moves when the screen is shown in
// another place than the recorded one (a re-composed frame or a desktop edit). Shared by the
// pointer drawing, the zoom follow and the desktop edit compositor. Pure, allocation-free.
struct PointMap {
    Placement from;                // the screen content on the recorded canvas, pixels, top-left origin
    Placement to;                  // the screen content on the new frame, pixels of `outputCanvas()`
    Size canvas;                   // the recorded canvas, pixels
    std::optional<Size> toCanvas;  // the frame `to` is measured in; `canvas` when absent

    friend bool operator==(const PointMap&, const PointMap&) = default;

    Size outputCanvas() const { return toCanvas.value_or(canvas); }

    // A position in fractions of the recorded canvas to fractions of the new frame. A placement
    // without size leaves the coordinate where the new placement's origin is, never a
    // non-finite value.
    Point map(Point p) const;
    // The factor on the drawn pointer size: the new screen width over the recorded one, both as
    // fractions of their canvases.
    double sizeFactor() const;
    // Where the recorded screen lay, in fractions of the recorded canvas: the only place the
    // pointer counts as over the screen.
    Rect recordedArea() const;
};

}  // namespace tessary
