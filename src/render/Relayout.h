#pragma once

#include "capture/Compositor.h"
#include "document/LayoutRegion.h"
#include "layout/Layout.h"
#include "layout/PointMap.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary {

class CursorTimeline;
class FramePool;
struct SourceInfo;

// Which source pictures an edit's frames are drawn from: always the recording (track 1), and
// the separately recorded screen and camera movies when the composition carries them. The
// player and the exporter decode exactly these tracks for every frame.
struct RelayoutInstruction {
    bool screen = false;  // track 101 is part of the composition
    bool camera = false;  // track 102 is part of the composition

    // 1, then 101 when `screen`, then 102 when `camera`.
    std::vector<int> requiredSourceTrackIds() const;
};

// Re-composes vertical dual frames for fullscreen stretches: moves the split between the two
// panels towards the stretch's target, re-frames the growing panel and draws the result with
// its own live Compositor (1080 × 1920).
//
// Threads: recompose() runs on the rendering threads, several frames at once. The compositor's
// layer caches are not safe for concurrent use, so `m_lock` is held around the one compose call
// and nothing else; placements, crops and looks work on values owned by the frame.
class Relayout {
public:
    static constexpr Size canvas{1080, 1920};

    struct Result {
        Frame image;                  // the re-composed canvas; read-only (shared with the compositor's pool)
        Layout layout;                // the layout it was composed with
        std::optional<PointMap> map;  // where recorded pointer positions land, when both screen panels have room
    };

    Relayout();
    ~Relayout();
    Relayout(const Relayout&) = delete;
    Relayout& operator=(const Relayout&) = delete;

    // The part `rect` (unit square, top-left origin) of `image`, starting at (0, 0): a view, no copy.
    static Frame half(const Frame& image, const Rect& rect);

    // The frame of source time `t` with the fullscreen stretch `region` grown by `progress`
    // (0...1). The panels come from the screen and camera movies when both are at hand with
    // the sources, otherwise they are cut out of `recorded` along the camera band `cameraRect`.
    // None when there is neither a dual base layout nor a full-width camera band.
    std::optional<Result> recompose(const LayoutRegion& region, double progress, const Frame& recorded, const Frame& screen,
                                    const Frame& camera, const SourceInfo* sources, const Rect& cameraRect,
                                    const CursorTimeline* cursor, double t);

private:
    std::mutex m_lock;  // held only around m_compositor.compose
    Compositor m_compositor;
    std::shared_ptr<FramePool> m_pool;  // camera pictures with the recorded look
};

}  // namespace tessary
