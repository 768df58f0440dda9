#pragma once

// What the picture operations share inside the image library: per-thread scratch pictures and
// the small pixel helpers of the drawing and compositing code. Not for use outside it.

#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/core.hpp>

#include <cstdint>
#include <utility>

namespace tessary::image::detail {

// Grow-only memory for one scratch picture of this thread. Per-frame calls reuse it, so after
// the first frames of a given size nothing is allocated.
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer();

    // A frame view of the buffer; contents undefined. Valid until the next call on this buffer.
    Frame frame(int width, int height);

private:
    std::uint8_t* m_memory = nullptr;
    std::size_t m_capacity = 0;
};

// One buffer per purpose, so that an operation calling another never shares a buffer with it.
struct Scratch {
    ScratchBuffer reduced;     // area-reduced source of a scaled draw or warp
    ScratchBuffer drawn;       // a scaled picture before it is composited over its destination
    ScratchBuffer blurSmall;   // downscaled picture of a large blur
    ScratchBuffer blurSmall2;  // its blurred copy
    ScratchBuffer straight;    // un-premultiplied pixels for colour operations
    ScratchBuffer shadow;      // shape of a drop shadow
    ScratchBuffer sameMemory;  // copy of a source that overlaps its destination
};

// This thread's scratch.
Scratch& scratch();

// Painters this thread keeps active on the last few destinations it drew into, and read-only
// QImages over the last few sources it drew from, so a draw per frame into pooled canvases
// makes no image, paint engine, painter or painter state once the pools have settled. A
// destination or source is known by its memory, size and stride; memory handed to another
// frame of the same shape is simply drawn into again.
class PainterCache {
public:
    PainterCache() = default;
    PainterCache(const PainterCache&) = delete;
    PainterCache& operator=(const PainterCache&) = delete;
    ~PainterCache();

    // An active painter on dst in the default state (source-over, full opacity, no transform,
    // no clip, no render hints); null when it cannot begin. Valid until the next call.
    QPainter* painter(const Frame& dst);
    // A read-only image over src's memory. Valid until the next call.
    const QImage& image(const Frame& src);

private:
    struct Key {
        const std::uint8_t* data = nullptr;
        int width = 0, height = 0, stride = 0;
        bool operator==(const Key&) const = default;
    };
    static constexpr int kTargets = 8, kSources = 8;
    struct Target {
        Key key;
        QImage image;
        QPainter painter;
        std::uint64_t used = 0;
    };
    struct Source {
        Key key;
        QImage image;
        std::uint64_t used = 0;
    };
    Target m_targets[kTargets];
    Source m_sources[kSources];
    std::uint64_t m_clock = 0;
};

// This thread's painters.
PainterCache& painters();

bool sameSize(const Frame& a, const Frame& b);
// Whether the memory of the two frames overlaps.
bool overlaps(const Frame& a, const Frame& b);
// A read-only QImage over a frame's memory: drawing from it never copies.
QImage constImage(const Frame& f);
// v clamped to 0...1; not-a-number and infinities give 0.
double clamp01(double v);
QColor qColor(Color c);
// Premultiplied B, G, R, A bytes of a straight colour.
cv::Scalar premultipliedScalar(Color c);
bool isIntegral(const Rect& r);
// The whole-pixel rectangle of `r` clipped to the frame, as an OpenCV rectangle (may be empty).
cv::Rect clippedPixels(const Frame& f, const Rect& r);
// Opacity in 1/65536 steps.
std::uint32_t opacityFixed(double opacity);
// d = s * o + d * (1 - s.a * o), per channel, premultiplied; o = op / 65536. Rounded once, at
// the end, so the result is within half a step of the exact value.
void overRow(const std::uint8_t* s, std::uint8_t* d, int n, std::uint32_t op);
// The same with one colour as the source.
void overRowColor(const std::uint8_t s[4], std::uint8_t* d, int n);
void setCompositionMode(QPainter& p, BlendMode mode);
// The integer factors by which a picture drawn at scales (sx, sy) is first averaged down, so
// that the remaining bilinear step shrinks by less than two and skips no source pixel.
std::pair<int, int> reductionFactors(double sx, double sy);
// Averages the whole-pixel part `area` of src down by (kx, ky) into the `reduced` scratch.
// Reduced pixel i covers src pixels [area.x + i * kx, area.x + (i + 1) * kx) (likewise in y);
// a partial last block is averaged over the pixels it has, so the reduced picture covers all
// of `area` and a scaled draw never leaves destination rows or columns unpainted.
Frame reduceByArea(const Frame& src, cv::Rect area, int kx, int ky);
// A rounded rectangle, the radius clamped to half the shorter side.
QPainterPath roundedRectPath(const Rect& rect, double radius);

}  // namespace tessary::image::detail
