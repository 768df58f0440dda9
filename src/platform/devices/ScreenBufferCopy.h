#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

// How the compositor turned a screen picture before it wrote the buffer (PipeWire's video
// transform values, counter-clockwise): the copy turns it back.
enum class ScreenBufferTransform {
    none = 0,
    rotated90,
    rotated180,
    rotated270,
    flipped,  // mirrored left to right
    flipped90,
    flipped180,
    flipped270,
};

// One buffer of a screen stream as the compositor wrote it: 8-bit BGRA or BGRx (the fourth
// byte unused) rows, premultiplied.
struct ScreenBuffer {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    // The part that holds the picture, in buffer pixels; none: all of it. Clamped to the buffer.
    struct Crop {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Crop> crop;
    ScreenBufferTransform transform = ScreenBufferTransform::none;
    // The part of the upright picture to keep (an area of a display), normalised with a
    // top-left origin; none: all of it.
    std::optional<Rect> area;
};

// Turns stream buffers into the application's opaque BGRA frames. Keeps its scratch picture
// between calls; one user at a time (the stream's thread).
class ScreenBufferCopy {
public:
    // The picture's upright size: the crop's (or the buffer's) size, sides swapped for quarter
    // turns, before the area is cut out. Zero when the buffer holds nothing.
    static std::pair<int, int> uprightSize(const ScreenBuffer& buffer);
    // Where a point of a `width` × `height` buffer turned by `transform` lies in the upright
    // picture (the pointer's place, which the compositor gives in the buffer's pixels).
    static Point uprightPoint(ScreenBufferTransform transform, int width, int height, Point p);
    // Writes the buffer's picture upright into `out`, scaled to out's size when it differs,
    // with every pixel opaque (a screen is seen over nothing). False when the buffer holds no
    // picture.
    bool copy(const ScreenBuffer& buffer, const Frame& out);

private:
    std::vector<std::uint8_t> m_scratch;  // the upright picture, when it had to be turned
};

}  // namespace tessary
