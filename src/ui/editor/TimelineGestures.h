#pragma once

#include "document/MusicSettings.h"
#include "document/Segment.h"
#include "layout/CutTransition.h"
#include "platform/core/Geometry.h"

#include <optional>
#include <span>
#include <vector>

namespace tessary {

// The pure maths behind the timeline's drags and the player's pan surfaces: each gesture keeps
// the value it started from and computes every new value from that start and the pointer, so a
// drag never accumulates. No function here returns NaN or infinity: a zero scale or an empty
// area leaves the start value unchanged.
struct TimelineGestures {
    struct Span {
        double start = 0;
        double end = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Bounds {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };

    // A bar moves only once its press has gone more than 3 points sideways (vertical movement
    // never counts); once a drag has begun it goes on updating.
    static bool movePassedThreshold(double dx, bool started);

    // The free span around `region` between its neighbours of the same kind (`others` must not
    // hold the region itself): the latest end at or before its start (1 ms slack), else 0; the
    // earliest start at or after its end, else `duration`. Overlapping neighbours do not limit it.
    static Bounds bounds(std::span<const Span> others, Span region, double duration);
    // A moved bar: its length kept, its start first raised to `lower` and then lowered to
    // `upper` − length (the upper bound wins when the span is too short).
    static Span moved(Span base, Bounds bounds, double dx, double scale);
    // A grip dragged to time t: the leading grip moves the start, the trailing one the end, both
    // held to the bounds but never shorter than `minimum` (the minimum wins over the bound).
    static Span resized(Span base, bool leading, double t, Bounds bounds, double minimum);

    // The music lane. maxStart is the song's length (peaks ÷ 200) less half a second, at least 0.
    static double musicSlideStart(double originStart, double dx, double scale, int songPeaks);
    static MusicSettings musicLeadingEnd(const MusicSettings& origin, double t, double duration);
    static MusicSettings musicTrailingEnd(const MusicSettings& origin, double t, double duration);
    // The stretch of video the music covers: from (videoFrom or 0) to min(videoTo or duration, duration).
    static Span musicStretch(const MusicSettings& music, double duration);

    // The zoom surface: the focus moves against the drag by 1 ÷ scale per area width, clamped
    // so the zoomed view stays inside the picture.
    static Point zoomPanFocus(Point start, double dx, double dy, Size area, double zoomScale);
    // The fullscreen surface: `pointsPerPixel` is the player width ÷ 1080 and `placed` the size
    // of the picture filling the 1080 × 1920 canvas; each divisor is at least 1 point and the
    // focus stays within the unit square.
    static Point fullscreenPanFocus(Point start, double dx, double dy, double pointsPerPixel, Size placed);

    // A transition's band on the clip row: points before and after its time (each side that
    // exists at least 9 points) and where its peak lies (left ÷ width, 0.5 when empty).
    struct Band {
        double left = 0;
        double right = 0;
        double peak = 0.5;
        friend bool operator==(const Band&, const Band&) = default;
    };
    static Band transitionBand(CutTransition::Place place, std::optional<double> duration, double scale);

    // The cuts (the ends of all clips but the last, in order) within `reach` seconds of t, as
    // the indices first … last; empty (last < first) when none is or t or reach is not finite.
    // The timeline keeps only these cuts' pointer parts live: Qt Quick re-delivers the
    // pointer's hover to every hover-aware item of the page on each frame that moves anything.
    struct IndexRange {
        int first = 0;
        int last = -1;
        friend bool operator==(const IndexRange&, const IndexRange&) = default;
    };
    static IndexRange cutsWithin(std::span<const Segment> segments, double t, double reach);

    // The waveform of a tile `width` points wide showing source seconds start … end of `peaks`
    // (200 per second): one level per 4 points plus one, each the loudest peak of its stretch
    // times √volume (capped at 1), smoothed 1-2-1. Fills `levels` (kept capacity, no allocation
    // once it is large enough); empty when there is nothing to draw.
    static void waveformLevels(std::span<const float> peaks, double start, double end, double volume, double width,
                               std::vector<float>& levels, std::vector<float>& scratch);
};

}  // namespace tessary
