#pragma once

#include "capture/CursorRenderer.h"
#include "document/CursorSettings.h"
#include "document/CursorTrack.h"
#include "layout/PointMap.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <optional>
#include <vector>

namespace tessary {

struct EditDocument;

// The recorded pointer as paths that can be asked at any source time: the raw samples, a lightly
// smoothed drawing path and a slow, gap-free camera path that zooms and the camera follow; and
// the drawing of the restyled pointer with its click marks over an edited frame.
//
// All positions are fractions of the recorded canvas, origin at the top left, unless said to be
// pixels. The paths are computed once, at construction, in passes linear in the samples; every
// query is a binary search plus constant work.
//
// Threads: a timeline never changes after construction and is read by the GUI thread and the
// compositing threads at once, without locks. `render` keeps its blur scratch per thread.
//
//   auto timeline = CursorTimeline::make(track);      // nothing for an unusable track
//   if (timeline) timeline->render(frame, source, output, document, settings, clip, map, renderer);
class CursorTimeline {
public:
    // The timeline of a track, or nothing when `t` is empty or any of `x`, `y`, `s`, `k`, `v`
    // differs from it in length (`clicks` is not checked).
    static std::optional<CursorTimeline> make(CursorTrack track);

    const CursorTrack& track() const { return m_track; }
    bool hasVisible() const { return m_hasVisible; }

    // The sample in force at a time: the last one at or before it; the first for earlier times
    // (and for a time that is not a number).
    int index(double time) const;
    // The pointer at a time, from the drawing path (`smooth`) or the raw samples. Interpolated
    // only between samples less than a quarter second apart with the same visibility; otherwise
    // the earlier sample is held.
    Point point(double time, bool smooth) const;
    // The follow path at a time, interpolated like `point` whatever the visibility; nothing when
    // no sample of the track is visible.
    std::optional<Point> cameraPoint(double time) const;

    // Draws the pointer of source time `sourceTime` over `frame` (in place) in the style of
    // `settings`: click marks younger than half a second first, then the pointer with its
    // motion blur and idle fade, all clipped to `clip` (fractions of the frame: where the screen
    // lies). `outputTime` and `document` place the loop glide near the edit's end. `map`, when
    // the screen was placed anew, moves positions and size (and the recorded screen area then
    // decides where a hidden pointer may still be drawn). Returns false, with the frame
    // untouched, when nothing is drawn: hidden, off the screen, faded out, sized zero, or a time
    // or position that is not a finite number. The first use of a style draws its pictures.
    bool render(const Frame& frame, double sourceTime, double outputTime, const EditDocument& document,
                const CursorSettings& settings, const Rect& clip, const std::optional<PointMap>& map,
                CursorRenderer& renderer) const;

private:
    CursorTimeline() = default;
    Point interpolated(int i, double time, const std::vector<double>& xs, const std::vector<double>& ys,
                       bool sameVisibility) const;

    CursorTrack m_track;
    std::vector<double> m_smoothX, m_smoothY;  // drawing path: forward-backward, τ 0.07 s, broken at jumps
    std::vector<double> m_cameraX, m_cameraY;  // follow path: hidden stretches held, τ 0.22 s, clamped
    std::vector<double> m_lastMove;            // time of the latest sample at or before this one that moved
    bool m_hasVisible = false;
};

}  // namespace tessary
