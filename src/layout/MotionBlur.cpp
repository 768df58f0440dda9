#include "layout/MotionBlur.h"

#include <algorithm>
#include <cmath>

namespace tessary::MotionBlur {

int samples(double movement) {
    if (std::isnan(movement) || movement < 1.5) return 1;
    if (!std::isfinite(movement)) return maxSamples;
    return static_cast<int>(std::clamp(std::ceil(movement / 4), 3.0, double(maxSamples)));
}

int times(double around, double reach, int count, std::span<double> out) {
    if (out.empty()) return 0;
    if (count < 2) {
        out[0] = around;
        return 1;
    }
    const int n = std::min<int>(count, static_cast<int>(out.size()));
    for (int i = 0; i < n; ++i) out[i] = around - reach + 2 * reach * i / (count - 1);
    return n;
}

} // namespace tessary::MotionBlur
