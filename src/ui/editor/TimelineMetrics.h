#pragma once

namespace tessary {

// The geometry every lane of the timeline shares: points per second, the margin before time 0
// and after the end, the laid-out duration and the heights of the ruler and clip rows. The x of
// source time t is inset + t × scale; the time under an x is clamped to 0 … duration.
//
// Built from whatever the view measures, so it never hands NaN or infinity on: a zero or
// negative width, a timeline narrower than its insets or a non-finite zoom give scale 0, and
// time(x) then reads 0.
struct TimelineMetrics {
    static constexpr double minimumDuration = 0.1;
    static constexpr double minimumZoom = 1;
    static constexpr double maximumZoom = 20;
    static constexpr double laneStride = 34;  // effect or music row (28) plus the gap (6)

    double scale = 0;
    double inset = 22;
    double duration = minimumDuration;
    double rulerHeight = 40;
    double trackHeight = 40;

    // The metrics of a timeline `width` points wide over `sourceDuration` seconds at `zoom`.
    static TimelineMetrics make(double width, double sourceDuration, double zoom, double inset = 22, double rulerHeight = 40,
                                double trackHeight = 40);

    double x(double t) const;
    double time(double x) const;
    // Width of the scrolled content: duration × scale + 2 × inset.
    double contentWidth() const;

    // The ruler step: the first of 0.25 … 300 s at least 76 points wide, else 600 s.
    static double rulerStep(double scale);
    // Lanes under the clip row: 0 folded, else max(effect rows, 1) plus one for music.
    static int laneCount(bool folded, int effectRows, bool hasMusic);
    // The timeline's height without its 8-point foot: ruler + track + 26 + 34 per lane.
    double height(int lanes) const;
    // The cut snapping tolerance: the time of 10 points, at most 0.15 s.
    double snapTolerance() const;
    // A pinch: base × magnification held within 1 … 20 (a non-finite result keeps base).
    static double pinchedZoom(double base, double magnification);
    // The pointer is over the clip row band: strictly between rulerHeight − 28 and the track's foot.
    bool overClips(double y) const;
};

}  // namespace tessary
