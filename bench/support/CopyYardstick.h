#pragma once

// The yardstick of the per-frame benchmarks' ratios: what one plain copy of a frame costs, the
// least any work on that frame pays.

namespace tessary {
class Frame;
}

namespace tessary::bench {

// Milliseconds of one image::copy of `source` into a frame of its size, after a warm-up.
double copyMs(const Frame& source);

}  // namespace tessary::bench
