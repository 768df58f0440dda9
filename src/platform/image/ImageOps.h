#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <array>

// Picture operations on Frames, on OpenCV and QPainter over the frames' own memory.
//
// Contracts shared by every function here:
// - Destinations are preallocated by the caller (usually from a FramePool); nothing here
//   allocates a frame. Scratch memory is kept per thread and reused, so per-frame calls do not
//   allocate once sizes settle.
// - Pixels are premultiplied BGRA (see Frame). Colours passed in are straight (not
//   premultiplied) sRGB components in 0...1.
// - Rectangles are in pixels of the destination, top-left origin, and may lie partly outside
//   it (clipped). Fractional rectangles are honoured by the resampling.
// - "over" means premultiplied source-over: d = s * opacity + d * (1 - s.a * opacity).
// - A null frame as source or destination makes the call do nothing.

namespace tessary {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    friend constexpr bool operator==(const Color&, const Color&) = default;
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
};

enum class BlendMode {
    over,  // premultiplied source-over
    copy,  // replace the destination pixels inside the drawn area
};

// Row-major 2×3 affine map from source pixels to destination pixels:
// x' = a*x + b*y + tx, y' = c*x + d*y + ty.
struct AffineTransform {
    double a = 1, b = 0, tx = 0;
    double c = 0, d = 1, ty = 0;
    static AffineTransform translation(double x, double y) { return {1, 0, x, 0, 1, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, 0, sy, 0}; }
    static AffineTransform rotation(double radians);
    // this, then `next`.
    AffineTransform then(const AffineTransform& next) const;
    Point apply(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
};

// 4×5 colour matrix applied to straight (un-premultiplied) components in 0...1:
// out.r = m[0][0]*r + m[0][1]*g + m[0][2]*b + m[0][3]*a + m[0][4], likewise g, b, a; clamped.
struct ColorMatrix {
    std::array<std::array<double, 5>, 4> m{{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}}};
    static ColorMatrix identity() { return {}; }
    // this, then `next`.
    ColorMatrix then(const ColorMatrix& next) const;
};

// Per-channel lookup tables on straight 8-bit components (alpha untouched).
struct ChannelCurves {
    std::array<std::uint8_t, 256> r{}, g{}, b{};
    static ChannelCurves identity();
};

namespace image {

// Sets every pixel of dst (or of rect) to the colour, replacing what was there.
void fill(const Frame& dst, Color color);
void fillRect(const Frame& dst, const Rect& rect, Color color, BlendMode mode = BlendMode::copy);

// Draws src with its top-left corner at a whole-pixel offset.
void composite(const Frame& src, const Frame& dst, Point at, double opacity = 1, BlendMode mode = BlendMode::over);

// Draws src (or the part srcRect of it, in src pixels) scaled to fill dstRect. Downscaling
// averages area (no aliasing): by a whole factor first, then bilinearly by less than two;
// upscaling is bilinear. The mapping keeps fractional rectangles exactly (smooth motion);
// the covered pixels are those whose centres lie inside dstRect. Source pixels beyond
// srcRect's edge are not read past the edge of src. With BlendMode::copy the covered pixels
// become the source times the opacity.
void drawScaled(const Frame& src, const Frame& dst, const Rect& dstRect, double opacity = 1, BlendMode mode = BlendMode::over);
void drawScaled(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, double opacity = 1,
                BlendMode mode = BlendMode::over);
// The same, mirrored left-right inside dstRect (srcRect's left edge lands on dstRect's right
// edge), in the same single pass.
void drawScaledMirrored(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, double opacity = 1,
                        BlendMode mode = BlendMode::over);

// Same-size copies; src and dst may be the same frame. Frames of different sizes: nothing done.
void copy(const Frame& src, const Frame& dst);
void mirrorHorizontally(const Frame& src, const Frame& dst);
void flipVertically(const Frame& src, const Frame& dst);

// Warps src through the map (source pixels to destination pixels), bilinear (area-averaged
// first when the map shrinks by more than two), transparent outside src, anti-aliased edges,
// and draws the result into dst with the mode in the same pass.
void warpAffine(const Frame& src, const Frame& dst, const AffineTransform& map, BlendMode mode = BlendMode::over);
// Maps src's corners (top-left, top-right, bottom-right, bottom-left) to the quad in dst.
void warpPerspective(const Frame& src, const Frame& dst, const std::array<Point, 4>& quad, BlendMode mode = BlendMode::over);

// Gaussian blur with clamped (replicated) edges, so a flat picture stays flat to its edges.
// sigma in pixels; 0 copies. Large sigmas blur a downscaled picture and scale back up.
// src and dst are the same size and may be the same frame.
void gaussianBlur(const Frame& src, const Frame& dst, double sigma);

// Colour operations on straight components; src and dst are the same size, may be the same.
void applyColorMatrix(const Frame& src, const Frame& dst, const ColorMatrix& matrix);
void applyCurves(const Frame& src, const Frame& dst, const ChannelCurves& curves);

// Gradients fill the whole of dst (replacing it): linear from p0 (c0) to p1 (c1), clamped
// beyond; radial from `center` with c0 inside radius r0 to c1 at r1 and beyond.
void linearGradient(const Frame& dst, Point p0, Color c0, Point p1, Color c1);
void radialGradient(const Frame& dst, Point center, double r0, Color c0, double r1, Color c1);

// Makes everything of dst outside the rounded rectangle transparent (anti-aliased edge).
void clipToRoundedRect(const Frame& dst, const Rect& rect, double radius);
// Draws an opaque-white rounded-rectangle mask (alpha 1 inside, 0 outside) into dst.
void roundedRectMask(const Frame& dst, const Rect& rect, double radius);
// dst = a * mask.alpha + b * (1 - mask.alpha), per pixel; all four the same size. dst may be a or b.
void blendWithMask(const Frame& a, const Frame& b, const Frame& mask, const Frame& dst);
// dst = a * (1 - t) + b * t; all three the same size. dst may be a or b.
void crossDissolve(const Frame& a, const Frame& b, double t, const Frame& dst);
// Multiplies every pixel of dst by `factor` (0...1), fading it towards transparent.
void multiplyOpacity(const Frame& dst, double factor);

// Draws over dst the blurred shadow of a rounded rectangle: the shape `rect` with `radius`,
// moved by `offset`, filled with `color`, blurred with `blurSigma`.
void dropShadow(const Frame& dst, const Rect& rect, double radius, double blurSigma, Point offset, Color color);

}  // namespace image
}  // namespace tessary
