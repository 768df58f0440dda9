#pragma once

#include "platform/image/Frame.h"

#include <span>

namespace tessary {

// How many sub-frame samples a moving picture is averaged from, at which times, and their
// average. Allocation-free per frame (the averaging keeps a small per-thread row buffer that only
// grows with the frame width, and a helper thread per calling thread for a second core).
namespace MotionBlur {

inline constexpr int maxSamples = 28;

// 1 below a movement of 1.5 reference pixels (and for a movement that is not a number),
// else ceil(movement / 4) clamped to 3 ... 28.
int samples(double movement);

// Writes the sample times into `out` and returns how many were written (at most out.size()):
// the time alone when count < 2, else `count` times spread evenly from time - reach to
// time + reach, both ends included.
int times(double around, double reach, int count, std::span<double> out);

// The most pictures `average` takes; the 16-bit sums cannot overflow below it.
inline constexpr int maxAveraged = 256;

// Writes the average of `samples` into `dst`: each premultiplied component is the mean of the
// samples' components, summed at 16 bits and rounded once, so a slow zoom averages without
// banding and identical samples give that very picture back. `dst` may be one of the samples.
// One sample is copied (nothing to do when it is `dst` itself); no sample clears `dst`. Samples
// past maxAveraged are left out; a null sample or one whose size differs from dst's leaves dst
// untouched and returns false.
bool average(std::span<const Frame> samples, const Frame& dst);

}  // namespace MotionBlur
}  // namespace tessary
