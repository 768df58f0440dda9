#pragma once

// Timings of many frames or ticks reported as the benchmarks state their targets: the median,
// the 99th percentile and the worst.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tessary::bench {

// The value that the share `f` of the `sorted` (ascending) samples stays at or under, by
// nearest rank; 0 without samples.
double percentile(const std::vector<double>& sorted, double f);

// Sorts the samples and reports them as the counters <name>_p50, <name>_p99 and
// <name>_<worst> (0 without samples).
void reportPercentiles(benchmark::State& state, std::vector<double>& samples, const std::string& name,
                       const std::string& worst = "max");

}  // namespace tessary::bench
