#pragma once

#include "layout/ZoomMath.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <opencv2/core.hpp>

#include <optional>
#include <span>

namespace tessary {

// A zoom scale at or below this draws the picture unzoomed.
inline constexpr double noZoom = 1.001;
// How far the pointer's motion blur reaches per unit of its setting, as a share of the canvas.
inline constexpr double blurReachPerUnit = 0.09 * 0.5;

class FramePool;

// Small picture steps shared by the edit renderers. Each works on frames the caller owns; the
// scratch memory is the caller's (an averager per frame) or kept per thread, so steady frames
// allocate nothing.
namespace FrameDrawing {

// A unit rectangle (top-left origin) in the pixels of a picture of `size`.
inline Rect pixels(const Rect& unit, Size size) {
    return {unit.minX() * size.width, unit.minY() * size.height, unit.width() * size.width,
            unit.height() * size.height};
}

// Draws the zoom `view` of `panel` (pixels) of `src` over the same panel of `dst` (src's size):
// the visible part of the panel scaled up to fill it. Outside the panel dst is not touched.
void drawZoomed(const Frame& src, const Frame& dst, const Rect& panel, const ZoomView& view);

// Draws over `panel` (whole pixels) of `dst` the motion-blurred zoom: the average of the panel
// of `base` seen through each view in turn (a missing view, or one of scale at most 1.001, is
// the panel as it is). `base` and `dst` are different frames of one size. Samples are drawn
// on the cores OpenCV may use, each core summing its share. When the views are many (the
// picture moves by 28 reference pixels or more within the blur window, so no sample lies
// closer than about 4 pixels to the next) they are drawn at half size and the average is
// enlarged: the blur leaves no detail that the half size would lose.
void averageZoomViews(const Frame& base, const Frame& dst, const Rect& panel,
                      std::span<const std::optional<ZoomView>> views, FramePool& pool);

// Luminance sharpening: the detail of the luma (the picture minus its Gaussian blur of
// `radius`) times `amount`, added equally to the three colours. src and dst have one size and
// may be the same frame.
void sharpenLuma(const Frame& src, const Frame& dst, double amount, double radius);

// The average of motion-blur samples, added one at a time so that only one sample need exist
// at once: 16-bit sums rounded once, so identical samples give that very picture back.
class SampleAverage {
public:
    // Starts a sum over pictures of this size.
    void begin(int width, int height);
    void add(const Frame& sample);
    // Writes the average of the added samples into dst (the begun size); false when none was added.
    bool finish(const Frame& dst);

private:
    cv::Mat m_sum;
    int m_count = 0;
};

} // namespace FrameDrawing

} // namespace tessary
