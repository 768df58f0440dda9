#pragma once

#include "platform/core/Geometry.h"

#include <optional>

namespace tessary {

// The maths of the caption handles on the player: moving the caption block by its box and sizing
// it by a corner. Both work from the style the drag began with, so the result does not drift
// however many moves a drag has. Sizes are in the overlay's points; centres in the frame's unit
// square. Pure.
namespace CaptionHandleMath {

// The centre may go no nearer an edge than this; the size stays inside sizeRange.
inline constexpr double edgeMargin = 0.05;
inline constexpr double smallest = 0.5;
inline constexpr double largest = 2.5;
// Within this much of the frame's width from the middle, the block snaps to the middle.
inline constexpr double snap = 0.02;
// A corner drag that starts this near the anchor cannot scale.
inline constexpr double deadZone = 4;

// The centre after dragging the box by (dx, dy) points over an overlay of `overlay` size.
Point moved(Point startCenter, double dx, double dy, Size overlay);

// The size after dragging a corner from `from` to `to`, scaling about `anchor` (all in points);
// none when the drag began within the dead zone of the anchor.
std::optional<double> scaled(double startSize, Point from, Point to, Point anchor);

// The anchor of a corner drag: the captions' horizontal middle and the box's vertical middle.
Point anchor(Point startCenter, const Rect& box, Size overlay);

// The caption box in points from the renderer's unit rectangle.
Rect boxInPoints(const Rect& unit, Size overlay);

// The centre of corner i: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
Point corner(const Rect& box, int i);

}  // namespace CaptionHandleMath
}  // namespace tessary
