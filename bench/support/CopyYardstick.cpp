/*
 * Times 50 copies between two frames of equal size and returns the mean in milliseconds.
 */
#include "support/CopyYardstick.h"

#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tessary::bench {

double copyMs(const Frame& source) {
    const Frame target = Frame::allocate(source.width(), source.height());
    // Untimed copies touch the target's memory first, so the cost of first access stays out of the
    // mean.
    for (int i = 0; i < 5; ++i) image::copy(source, target);
    const int runs = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        image::copy(source, target);
        benchmark::DoNotOptimize(target.data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

}  // namespace tessary::bench
