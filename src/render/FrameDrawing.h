#pragma once

#include "layout/SampledMotion.h"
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

// Small picture steps shared by the edit renderers. Each works on frames the caller owns; the
// scratch memory is the caller's (an averager per frame) or kept per thread, so steady frames
// allocate nothing.
namespace FrameDrawing {

// A unit rectangle (top-left origin) in the pixels of a picture of `size`.
inline Rect pixels(const Rect& unit, Size size) {
    return {unit.minX() * size.width, unit.minY() * size.height, unit.width() * size.width, unit.height() * size.height};
}

// Draws the zoom `view` of `panel` (pixels) of `src` over the same panel of `dst` (src's size):
// the visible part of the panel scaled up to fill it. Outside the panel dst is not touched.
void drawZoomed(const Frame& src, const Frame& dst, const Rect& panel, const ZoomView& view);

// How the zoom `view` (none, or a scale of at most 1.001: unzoomed) moves the picture of a panel
// of `panel` pixels: panel pixels of the source to panel pixels drawn, the source's edge
// continuing outwards as a scaled draw reads it.
PictureMotion zoomMotion(const std::optional<ZoomView>& view, Size panel);

inline constexpr std::size_t maxZoomViews = 32;

// Draws over `panel` (whole pixels) of `dst` the motion-blurred zoom: the average of the panel
// of `base` seen through each view in turn (up to maxZoomViews; a missing view, or one of scale
// at most 1.001, is the panel as it is). `base` and `dst` are different frames of one size.
// The average is the sampled transitions' (SampledMotion): straight from `base`, with as many of
// the views as the movement needs and at half size when it moves far, a few levels on average
// from every view drawn and averaged at full size (tested). When the views move the picture by under half a
// pixel, the middle view is drawn as it stands. Outside the panel dst is not touched. Frames
// drawn at once each borrow an averager of their own.
void averageZoomViews(const Frame& base, const Frame& dst, const Rect& panel, std::span<const std::optional<ZoomView>> views);

// dst = the average of src moved by each motion (SampledMotion::average), with an averager
// borrowed for the call: frames drawn at once each use one of their own, and each keeps its
// buffers for the next frame.
void averageMotions(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions);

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

}  // namespace FrameDrawing

}  // namespace tessary
