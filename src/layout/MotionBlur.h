#pragma once

#include <span>

namespace tessary {

// How many sub-frame samples a moving picture is averaged from, and at which times. Pure and
// allocation-free (per frame). The averaging of pictures lives with the renderer.
namespace MotionBlur {

inline constexpr int maxSamples = 28;

// 1 below a movement of 1.5 reference pixels (and for a movement that is not a number),
// else ceil(movement / 4) clamped to 3 ... 28.
int samples(double movement);

// Writes the sample times into `out` and returns how many were written (at most out.size()):
// the time alone when count < 2, else `count` times spread evenly from time - reach to
// time + reach, both ends included.
int times(double around, double reach, int count, std::span<double> out);

} // namespace MotionBlur
} // namespace tessary
