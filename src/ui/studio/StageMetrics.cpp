/*
 * Fits the stage's picture into a page: available() takes off the fixed margins, choose() picks a
 * frame, and the matching phone(), monitor() or card() finds the largest size that keeps its
 * proportions within that room.
 */
#include "ui/studio/StageMetrics.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
constexpr double kPortrait = 0.5625;
constexpr double kLandscape = 1.7777777777777777;
// Inclusive: an aspect exactly 0.02 off still counts, whatever the last bit of its difference.
constexpr double kTolerance = 0.02 + 1e-12;
// The phone's height over its width: bezels and a 402 x 874 screen.
constexpr double kPhoneRatio = 2 * 0.034 + (1 - 2 * 0.034) * 874.0 / 402.0;
constexpr double kScreenRatio = 874.0 / 402.0;
}  // namespace

Size StageMetrics::available(Size page) {
    // A page of 1000 x 700 leaves 928 x 538.
    return {std::max(page.width - 72, 200.0), std::max(page.height - 64 - 26 - 72, 300.0)};
}

StageMetrics::Frame StageMetrics::choose(std::optional<double> aspect, bool plain, bool landscape, bool deviceFrame) {
    // Without an aspect this test is skipped. An aspect of 1 gets the plain card; 16:9 gets it
    // only when plain is set.
    if (aspect && std::abs(*aspect - kPortrait) > kTolerance && (plain || std::abs(*aspect - kLandscape) > kTolerance))
        return Frame::plainCard;
    if (landscape) return Frame::monitor;
    return deviceFrame ? Frame::phone : Frame::portraitCard;
}

StageMetrics::Phone StageMetrics::phone(Size available) {
    const double d = std::min(available.height / kPhoneRatio, available.width);
    const double b = 0.034 * d;
    const double s = d - 2 * b;
    Phone p;
    p.device = {d, 2 * b + s * kScreenRatio};
    p.screen = Rect(b, b, s, s * kScreenRatio);
    p.canvas = Rect(0, s / 402.0 * 56.0, s, s * 16.0 / 9.0);
    p.unit = s / 402.0;
    return p;
}

StageMetrics::Monitor StageMetrics::monitor(Size available, bool framed) {
    Monitor m;
    m.standHeight = framed ? std::min(available.height * 0.12, 70.0) : 0.0;
    const double r = framed ? 0.018 : 0.0;
    // Height divided by the height one unit of width needs: framed at 600 high, the stand takes
    // 70, the divisor is 0.57825 and the width about 917, if there is room.
    m.deviceWidth = std::min((available.height - m.standHeight) / (2 * r + (1 - 2 * r) * 0.5625), available.width);
    m.bezel = r * m.deviceWidth;
    const double s = m.deviceWidth - 2 * m.bezel;
    m.screen = {s, s * 9.0 / 16.0};
    return m;
}

Size StageMetrics::card(Size available, double aspect) {
    const double h = std::min(available.width / aspect, available.height);
    return {h * aspect, h};
}

}  // namespace tessary
