#pragma once

#include "layout/ZoomRegion.h"
#include "platform/core/Geometry.h"

#include <optional>
#include <span>

namespace tessary {

// The zoom in force at a time: the eased factor, the region's stored focus and the region.
struct ZoomState {
    double scale = 1;
    Point focus{0.5, 0.5};
    ZoomRegion zoom;
};

// One zoom view (factor and focus) as compared by `movement`.
struct ZoomView {
    double scale = 1;
    Point focus{0.5, 0.5};
};

// Arithmetic of zooming. Pure, allocation-free and lock-free: called per frame from the
// compositing threads.
namespace ZoomMath {

// The first region (list order) with start <= t <= end, eased in and out over
// min(length / 2, 0.6) s with a smoothstep; nothing outside every region. A region of zero
// length yields the factor 1, never a non-finite one.
std::optional<ZoomState> state(double t, std::span<const ZoomRegion> zooms);

// Each coordinate clamped into [0.5 / scale, 1 - 0.5 / scale]; the centre for a scale <= 1.
Point clampedFocus(Point focus, double scale);

// The visible part of the unit square (top-left origin): a square of side 1 / scale around the
// clamped focus; the whole square for a scale <= 1.
Rect zoomedArea(Point focus, double scale);

// The largest displacement, in unit lengths, of a corner of the frame between two views;
// a missing view or a scale of at most 1.001 counts as the whole frame.
double movement(const std::optional<ZoomView>& from, const std::optional<ZoomView>& to);

}  // namespace ZoomMath
}  // namespace tessary
