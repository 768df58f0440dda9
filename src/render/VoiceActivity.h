#pragma once

#include <span>
#include <utility>
#include <vector>

namespace tessary {

// The voiced stretches of a recording's microphone, found from its peak envelope, and how
// visible a camera that hides during silence is at any source time: fully inside a stretch,
// fading linearly over 0.3 s outside it. A plain value; visibility() is pure and runs per frame.
struct VoiceActivity {
    // Closed ranges of source seconds, ascending and never overlapping, already padded: 0.2 s
    // before the first voiced peak (not before 0) and 0.4 s after the last.
    std::vector<std::pair<double, double>> spans;

    // One pass over `peaks` (one peak per analysis window, `rate` windows per second). A peak
    // strictly above `threshold` is voiced; a stretch ends after more than 0.8 s without one.
    static VoiceActivity from(std::span<const float> peaks, double rate, float threshold);

    // 1 inside a span (ends included), else 1 − d / 0.3 for the distance d to the nearest span
    // end, at least 0; 0 everywhere without spans.
    double visibility(double t) const;
};

}  // namespace tessary
