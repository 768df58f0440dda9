#pragma once

#include "layout/LookFilters.h"

#include <cstdint>

// Row kernels the camera look's filters share between their files, so that the smoothing runs
// its steps on one row at a time while the row is in cache. Internal to the camera look.
namespace tessary::lookfilters::rows {

// One row of reduceNoise over `bytes` bytes; d may be s, b may not be d.
void reduceNoiseRow(const std::uint8_t* s, const std::uint8_t* b, std::uint8_t* d, int bytes, int threshold, int amount);

// d = s + (m − s) × t16 / 65536 per byte, rounded; d may be s.
void dissolveRow(const std::uint8_t* s, const std::uint8_t* m, std::uint8_t* d, int bytes, int t16);
// A dissolve amount (0...1) in the 1/65536 steps of dissolveRow.
int dissolveFixed(double amount);

// The straight-colour steps of ColorSteps on one row of `width` pixels, in place (no dissolve).
using ColorStepsRow = void (*)(std::uint8_t* d, int width, const ColorSteps& steps);
ColorStepsRow colorStepsRowFor(const ColorSteps& steps);

// One row of a half-size picture: pixel x of d is the rounded average of the 2 × 2 block at
// 2x of the rows r0 and r1 (`width` pixels wide); a last odd column is averaged with itself.
void halveRow(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int width);

// src halved into dst ((width + 1) / 2 × (height + 1) / 2) by halveRow; a last odd row is
// averaged with itself.
void halve(const Frame& src, const Frame& dst);

// Row y of a picture `width` pixels wide made bilinearly from `small`, its half-size copy
// (pixel centres aligned, edges extended): weights 3 : 1 between the nearest two small rows
// and columns. `mixed` is scratch of small.width() × 4 values.
void doubledRow(const Frame& small, int y, std::uint16_t* mixed, std::uint8_t* d, int width);

}  // namespace tessary::lookfilters::rows
