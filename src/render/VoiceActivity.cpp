#include "render/VoiceActivity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

namespace {
constexpr double silenceToClose = 0.8;  // seconds of silence that end a voiced stretch
constexpr double padBefore = 0.2;
constexpr double padAfter = 0.4;
constexpr double fade = 0.3;
}  // namespace

VoiceActivity VoiceActivity::from(std::span<const float> peaks, double rate, float threshold) {
    VoiceActivity result;
    if (!(rate > 0)) return result;
    bool open = false;
    double spanStart = 0;
    double lastVoiced = -10;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const double t = double(i) / rate;
        if (peaks[i] > threshold) {
            lastVoiced = t;
            if (!open) {
                spanStart = t;
                open = true;
            }
        } else if (open && t - lastVoiced > silenceToClose) {
            result.spans.emplace_back(spanStart, lastVoiced);
            open = false;
            spanStart = 0;
        }
    }
    if (open) result.spans.emplace_back(spanStart, lastVoiced);
    // Padded spans cannot overlap: a new one starts more than 0.8 s after the last voiced peak
    // of the one before, and the paddings add up to 0.6 s.
    for (auto& [s, e] : result.spans) {
        s = std::max(0.0, s - padBefore);
        e += padAfter;
    }
    return result;
}

double VoiceActivity::visibility(double t) const {
    double d = std::numeric_limits<double>::infinity();
    for (const auto& [s, e] : spans) {
        if (s <= t && t <= e) return 1;
        d = std::min({d, std::abs(t - s), std::abs(t - e)});
    }
    return std::max(0.0, 1 - d / fade);
}

}  // namespace tessary
