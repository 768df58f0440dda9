#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"

#include <array>
#include <cstdint>

// The camera look's own picture filters, on premultiplied BGRA frames of one size. Each reads
// src and writes dst (the same size; dst may be src unless said otherwise). Internal to the
// camera look.
namespace tessary {
struct ComponentTable;
}

namespace tessary::lookfilters {

// Edge-preserving noise reduction: where a pixel differs from its lightly blurred neighbourhood
// `blurred` by less than `level` (0...1), it takes the blurred value; elsewhere the difference is
// amplified by `sharpness` (edges get crisper). `blurred` must not be dst.
void reduceNoise(const Frame& src, const Frame& blurred, const Frame& dst, double level, double sharpness);
// The same against the 3 × 3 neighbourhood blur (weights 1 2 1 by 1 2 1, edges extended),
// computed row by row as it goes instead of into a picture; src may be dst.
void reduceNoise3x3(const Frame& src, const Frame& dst, double level, double sharpness);

// The 3 × 3 binomial blur (weights 1 2 1 by 1 2 1, edges extended); src may be dst.
void binomial3x3(const Frame& src, const Frame& dst);

// Gaussian-like blur with extended edges for the look's small sigmas (src and dst the same
// size, not the same frame): from a sigma of 1 up the picture is halved, blurred by binomial
// passes and scaled back up bilinearly, which costs a fraction of a full-size blur; below that it takes
// binomial passes at full size. Nothing is allocated per call once sizes settle.
void blur(const Frame& src, const Frame& dst, double sigma);

// The per-pixel colour steps of a look, run in one pass over the picture.
struct ColorSteps {
    const Frame* dissolveTarget = nullptr;  // first mix towards this picture by dissolveAmount
    double dissolveAmount = 0;
    bool curves = false;  // then per-channel tables on straight components
    // Red, green, blue: values 0...255, each a word so that vector gathers read eight at once.
    std::array<std::array<std::uint32_t, 256>, 3> table{};
    bool mono = false;  // then a mix towards luma: c = l + monoSaturation × (c − l)
    double monoSaturation = 1;
    bool vibrance = false;  // or vibrance by vibranceAmount, least saturated pixels most,
    double vibranceAmount = 0;
    std::array<double, 3> gains{1, 1, 1};  // followed by these red, green, blue gains
};
// Applies the steps to src into dst (same size, may be the same frame). Opaque pixels take a
// fast path; others are un-premultiplied around the straight-colour steps. `before`, when
// given, adjusts each row of src as it is read, ahead of every step.
void applyColorSteps(const Frame& src, const Frame& dst, const ColorSteps& steps, const ComponentTable* before = nullptr);

// Skin smoothing followed by the colour steps, in one pass over the full-size picture (src may
// be dst): noise reduction of src as reduceNoise does, against its light blur (the picture
// halved and scaled back up bilinearly, about a pixel's sigma), then a mix by `amount` towards
// src blurred by `sigma` (made from the same half-size copy), then `steps` (whose own dissolve
// target is not used). Scratch is kept per thread; nothing is allocated once sizes settle.
// `before`, when given, adjusts src first: each row as the halving reads it, written to dst,
// where the full-size pass reads it back while it is still in cache.
struct Smoothing {
    double level = 0;
    double sharpness = 0;
    double sigma = 0;
    double amount = 0;
};
void smoothSkin(const Frame& src, const Frame& dst, const Smoothing& smoothing, const ColorSteps& steps,
                const ComponentTable* before = nullptr);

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

}  // namespace tessary::lookfilters
