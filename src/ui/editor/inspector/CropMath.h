#pragma once

#include "layout/DesktopStyle.h"
#include "platform/core/Geometry.h"

#include <optional>

namespace tessary {

// The arithmetic of the camera crop sheet. A crop is a rectangle in the unit square of the
// camera picture as shown (after the mirror flip), origin top left, y down. Aspect locks and
// pixel fields are worked out against the camera's pixel size. Every result stays inside the
// unit square and is a finite rectangle, whatever the inputs.
class CropMath {
public:
    // The smallest side a handle drag can make, as a fraction of the picture.
    static constexpr double minSide = 0.08;
    // Wider and taller than this is the whole picture: confirmed as no crop.
    static constexpr double wholeSide = 0.995;

    enum class Field { width, height, x, y };

    // The camera's pixel size: the size the model knows when it is a real size (both sides
    // positive and finite), else the still's, else 1920 × 1080. A camera reported as 0 × 0
    // must not reach the aspect arithmetic, where it would divide by zero.
    static Size pixels(std::optional<Size> camera, std::optional<Size> picture);

    // A width-to-height ratio in unit-square terms for a picture of `pixels`.
    static double unitRatio(CameraAspect aspect, Size pixels);

    // `start` moved by (dx, dy) unit fractions, stopped at the edges; its size never changes.
    static Rect moved(const Rect& start, double dx, double dy);

    // One step of a handle drag: handle (hx, hy), each −1, 0 or 1, moved by (dx, dy) unit
    // fractions from `start`. Free sides stop 0.08 from the opposite edge; a locked aspect makes
    // the dragged side lead and the other follow (which may then fall below 0.08).
    static Rect resized(const Rect& start, int hx, int hy, double dx, double dy, std::optional<CameraAspect> aspect,
                        Size pixels);

    // The largest rectangle of the aspect inside `crop`, on the same centre, kept inside.
    static Rect withAspect(const Rect& crop, CameraAspect aspect, Size pixels);

    // `crop` with one field set from a typed number of pixels; the others stay.
    static Rect withField(const Rect& crop, Field field, double value, Size pixels);

    // The number a pixel field shows: the side or position in pixels, truncated towards zero.
    static int fieldValue(const Rect& crop, Field field, Size pixels);

    // What "Confirm Changes" hands back: none for the whole picture, else the crop.
    static std::optional<Rect> confirmed(const Rect& crop);
};

}  // namespace tessary
