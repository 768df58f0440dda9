/*
 * Turns a list of timings into benchmark counters by sorting it in place and picking values by
 * position.
 */
#include "support/Percentiles.h"

#include <algorithm>

namespace tessary::bench {

double percentile(const std::vector<double>& sorted, double f) {
    if (sorted.empty()) return 0;
    // With 10 samples, 0.5 picks index 5, the sixth value. A share of 1 would give index 10, so it
    // is clamped to 9.
    return sorted[std::min(sorted.size() - 1, std::size_t(f * double(sorted.size())))];
}

void reportPercentiles(benchmark::State& state, std::vector<double>& samples, const std::string& name,
                       const std::string& worst) {
    std::sort(samples.begin(), samples.end());
    state.counters[name + "_p50"] = percentile(samples, 0.5);
    state.counters[name + "_p99"] = percentile(samples, 0.99);
    state.counters[name + "_" + worst] = samples.empty() ? 0.0 : samples.back();
}

}  // namespace tessary::bench
