#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"

#include <array>

// The camera look's own picture filters, on premultiplied BGRA frames of one size. Each reads
// src and writes dst (the same size; dst may be src unless said otherwise). Internal to the
// camera look.
namespace tessary::lookfilters {

// Edge-preserving noise reduction: where a pixel differs from its lightly blurred neighbourhood
// `blurred` by less than `level` (0...1), it takes the blurred value; elsewhere the difference is
// amplified by `sharpness` (edges get crisper). `blurred` must not be dst.
void reduceNoise(const Frame& src, const Frame& blurred, const Frame& dst, double level, double sharpness);

// Vibrance: pushes each pixel away from (amount > 0) or towards (amount < 0) its grey, least
// saturated pixels most; then multiplies red, green and blue by `gains`.
void vibrance(const Frame& src, const Frame& dst, double amount, const std::array<double, 3>& rgbGains);

// Luminance sharpening: adds amount × (luma(src) − luma(blurred)) to every colour channel.
void sharpenLuminance(const Frame& src, const Frame& blurred, const Frame& dst, double amount);

// Straight-component gains that render a picture as if lit by `targetKelvin` instead of
// `neutralKelvin` (a lower target is warmer), normalised to keep luminance.
std::array<double, 3> temperatureGains(double neutralKelvin, double targetKelvin);

// A per-pixel factor frame for a vignette: 1 inside (1 − falloff) × radius of `center`, easing
// down to 1 − intensity at `radius` and beyond; alpha stays 1. Multiply with multiplyByMask.
void vignetteMask(const Frame& mask, Point center, double radius, double intensity, double falloff);
// dst = src × mask / 255 per channel.
void multiplyByMask(const Frame& src, const Frame& mask, const Frame& dst);

} // namespace tessary::lookfilters
