/*
 * Turns pointer travel and times into new spans, music settings, focus points and drawing
 * measures, without keeping state between calls. The drag functions take the value from the start
 * of the drag and the total travel or current time. bounds() yields the limits that moved() and
 * resized() take, and musicStretch() gives both music-end functions the covered stretch.
 * Non-finite input is mostly turned away at the top, because std::min and std::max don't reliably
 * filter NaN.
 */
#include "ui/editor/TimelineGestures.h"

#include "layout/ZoomMath.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
bool finite(double v) { return std::isfinite(v); }
}  // namespace

bool TimelineGestures::movePassedThreshold(double dx, bool started) { return started || std::abs(dx) > 3; }

// For region 4–6 with others at 0–2, 3–3.5 and 8–9 the result is 3.5 to 8. A neighbour at 5–7
// passes neither test. The flags let the first neighbour found replace the default limit, even
// when its start lies past the duration.
TimelineGestures::Bounds TimelineGestures::bounds(std::span<const Span> others, Span region, double duration) {
    Bounds b{0, duration};
    bool haveLower = false, haveUpper = false;
    for (const Span& o : others) {
        if (o.end <= region.start + 0.001 && (!haveLower || o.end > b.lower)) b.lower = o.end, haveLower = true;
        if (o.start >= region.end - 0.001 && (!haveUpper || o.start < b.upper)) b.upper = o.start, haveUpper = true;
    }
    return b;
}

TimelineGestures::Span TimelineGestures::moved(Span base, Bounds bounds, double dx, double scale) {
    if (!(scale > 0) || !finite(dx)) return base;
    const double length = base.end - base.start;
    const double candidate = base.start + dx / scale;
    // With base 4–6, bounds 3.5–8, scale 50 and dx 150, the candidate is 7 but the start stops at
    // 6, giving 6–8.
    const double start = std::min(bounds.upper - length, std::max(bounds.lower, candidate));
    return {start, start + length};
}

TimelineGestures::Span TimelineGestures::resized(Span base, bool leading, double t, Bounds bounds, double minimum) {
    if (!finite(t)) return base;
    if (leading) return {std::min(base.end - minimum, std::max(bounds.lower, t)), base.end};
    // The minimum is applied last: base 4–6 dragged to 3 with a minimum of 0.5 ends at 4.5.
    return {base.start, std::max(base.start + minimum, std::min(bounds.upper, t))};
}

double TimelineGestures::musicSlideStart(double originStart, double dx, double scale, int songPeaks) {
    if (!(scale > 0) || !finite(dx)) return originStart;
    // Keeps at least half a second of song to play: 12000 peaks are 60 s, so the start stops at
    // 59.5. Dragging right lowers the start, as it pulls earlier song into view.
    const double maxStart = std::max(songPeaks / 200.0 - 0.5, 0.0);
    return std::min(std::max(originStart - dx / scale, 0.0), maxStart);
}

TimelineGestures::Span TimelineGestures::musicStretch(const MusicSettings& music, double duration) {
    return {music.videoFrom.value_or(0), std::min(music.videoTo.value_or(duration), duration)};
}

MusicSettings TimelineGestures::musicLeadingEnd(const MusicSettings& origin, double t, double duration) {
    if (!finite(t)) return origin;
    const Span s = musicStretch(origin, duration);
    // s.start - origin.start is the video time where the song's second 0 falls, so the end can't
    // be pulled before it. With videoFrom 5 and song start 3, dragging to 1 stops at 2 and the
    // song start becomes 0.
    const double newFrom = std::min(s.end - 0.5, std::max({t, s.start - origin.start, 0.0}));
    MusicSettings m = origin;
    // Moves the song start by the same amount as the edge, so the rest of the music stays aligned
    // with the video.
    m.start = origin.start + (newFrom - s.start);
    m.videoFrom = newFrom < 0.05 ? std::nullopt : std::optional(newFrom);
    return m;
}

MusicSettings TimelineGestures::musicTrailingEnd(const MusicSettings& origin, double t, double duration) {
    if (!finite(t)) return origin;
    const Span s = musicStretch(origin, duration);
    const double newTo = std::min(duration, std::max(t, s.start + 0.5));
    MusicSettings m = origin;
    // Within 0.05 s of the end the value is cleared; musicStretch() then uses whatever duration it
    // is given, so the music follows a later change of length.
    m.videoTo = newTo > duration - 0.05 ? std::nullopt : std::optional(newTo);
    return m;
}

Point TimelineGestures::zoomPanFocus(Point start, double dx, double dy, Size area, double zoomScale) {
    // Points that a drag must cover to cross the whole picture: 400 wide at zoom 2 is 800, so 80
    // points to the right lower x by 0.1.
    const double sx = area.width * zoomScale, sy = area.height * zoomScale;
    if (!(sx > 0) || !(sy > 0) || !finite(sx) || !finite(sy) || !finite(dx) || !finite(dy))
        return ZoomMath::clampedFocus(start, zoomScale);
    return ZoomMath::clampedFocus({start.x - dx / sx, start.y - dy / sy}, zoomScale);
}

Point TimelineGestures::fullscreenPanFocus(Point start, double dx, double dy, double pointsPerPixel, Size placed) {
    // The floor of 1 prevents division by zero or by a tiny side, and a non-finite product also
    // counts as 1.
    const auto divisor = [&](double side) {
        const double d = pointsPerPixel * side;
        return finite(d) ? std::max(d, 1.0) : 1.0;
    };
    if (!finite(dx) || !finite(dy)) return start;
    return {std::clamp(start.x - dx / divisor(placed.width), 0.0, 1.0),
            std::clamp(start.y - dy / divisor(placed.height), 0.0, 1.0)};
}

TimelineGestures::Band TimelineGestures::transitionBand(CutTransition::Place place, std::optional<double> duration,
                                                        double scale) {
    // A missing or non-finite duration counts as 0.7 s; others are held to 0.3–2 s.
    const double len = duration && finite(*duration) ? std::clamp(*duration, 0.3, 2.0) : 0.7;
    double before = 0, after = 0;
    switch (place) {
    case CutTransition::Place::start: after = len; break;
    case CutTransition::Place::cut: before = after = len / 2; break;
    case CutTransition::Place::end: before = len; break;
    }
    const double s = finite(scale) && scale > 0 ? scale : 0;
    // A side without time stays 0 instead of getting the 9-point minimum. A 0.7 s cut at scale 10
    // has 3.5 points a side, widened to 9 each, with its peak at 0.5.
    const auto width = [&](double seconds) { return seconds > 0 ? std::max(seconds * s, 9.0) : 0.0; };
    Band b{width(before), width(after), 0.5};
    const double w = b.left + b.right;
    if (w > 0) b.peak = b.left / w;
    return b;
}

TimelineGestures::IndexRange TimelineGestures::cutsWithin(std::span<const Segment> segments, double t, double reach) {
    if (segments.size() < 2 || !finite(t) || !finite(reach) || reach < 0) return {};
    const auto cuts = segments.first(segments.size() - 1);
    // Both binary searches need the clips ordered by end time. For ends 2, 5, 9, 12 with t 5.5 and
    // reach 1, the cuts are 2, 5 and 9; from stops at index 1, to at index 2, and the result is 1
    // … 1.
    const auto from = std::partition_point(cuts.begin(), cuts.end(), [&](const Segment& s) { return s.end < t - reach; });
    const auto to = std::partition_point(from, cuts.end(), [&](const Segment& s) { return s.end <= t + reach; });
    if (from == to) return {};
    return {int(from - cuts.begin()), int(to - cuts.begin()) - 1};
}

void TimelineGestures::waveformLevels(std::span<const float> peaks, double start, double end, double volume, double width,
                                      std::vector<float>& levels, std::vector<float>& scratch) {
    levels.clear();
    if (peaks.empty() || !(start < end) || !(width > 2) || !finite(width) || !finite(start) || !finite(end)) return;
    const int n = std::max(int(width * 0.25), 1);
    const double gain = std::sqrt(std::max(finite(volume) ? volume : 0.0, 0.0));
    const long count = long(peaks.size());
    // Sized to n + 1 stretches, which share the range start … end equally.
    scratch.resize(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t0 = start + (end - start) * i / (n + 1);
        const double t1 = start + (end - start) * (i + 1) / (n + 1);
        // Held inside the peaks, so a stretch past the song's end reads the last peak, and one
        // before its beginning reads the first.
        const long lo = std::clamp(long(std::floor(t0 * 200)), 0L, count - 1);
        // Reads at least one peak even when a stretch is shorter than 5 ms: 1.001–1.003 s floors
        // to 200 at both ends, so hi becomes 201.
        const long hi = std::min(std::max(long(std::floor(t1 * 200)), lo + 1), count);
        float level = 0;
        for (long k = lo; k < hi; ++k) level = std::max(level, peaks[std::size_t(k)]);
        scratch[std::size_t(i)] = float(std::min(double(level) * gain, 1.0));
    }
    levels.resize(scratch.size());
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        // Reads from scratch, so each level is smoothed from its neighbours' unsmoothed values. At
        // the two ends the missing neighbour is the value itself: 0.4 followed by 0.8 gives (0.4 +
        // 0.8 + 0.8) / 4 = 0.5.
        const float prev = scratch[i == 0 ? 0 : i - 1];
        const float next = scratch[i + 1 == scratch.size() ? i : i + 1];
        levels[i] = (prev + 2 * scratch[i] + next) / 4;
    }
}

}  // namespace tessary
