#pragma once

#include "capture/CursorRenderer.h"
#include "capture/CursorTimeline.h"
#include "document/Composition.h"
#include "document/EditDocument.h"
#include "document/SourceInfo.h"
#include "effects/CaptionRenderer.h"
#include "layout/CameraRegion.h"
#include "layout/DividerRenderer.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "render/DesktopEditCompositor.h"
#include "render/FrameFunction.h"
#include "render/LookBox.h"
#include "render/Relayout.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary {

class FramePool;

// What the frame function of one composition is handed, fixed for the composition's life.
struct FrameContext {
    std::shared_ptr<LookBox> box;                      // live settings, read every frame
    std::optional<std::vector<CameraRegion>> regions;  // where the camera sat in the recorded frame
    std::shared_ptr<const CursorTimeline> cursor;      // the recorded pointer, or null
    EditDocument document;                             // the edit the composition was built from
    bool desktop = false;                              // the first source frame's layout is desktop
    std::optional<SourceInfo> sources;
    std::shared_ptr<DesktopEditCompositor> desktopCompositor;
    Size renderSize;
    std::shared_ptr<Relayout> relayout;
};

// The per-frame renderer of an edit: turns the recorded frame (and the separately recorded
// screen and camera frames, when the composition carries them) at one output time into the
// edited frame, then draws the transitions.
//
// Every effect but the transitions is looked up at the frame's source time; the transitions at
// its output time. A frame that needs nothing is returned as the very buffer that came in.
//
// Threads: render() runs on the player's and the exporter's rendering threads, several frames
// at once. The context is constant; the box is read one value per lock hold; the relayout and
// desktop compositors guard their own compositors; the renderers that serve one thread at a
// time (transitions, privacy blur) are lent out from a small free list, one per frame in flight.
class EditFrameRenderer final : public FrameFunction {
public:
    EditFrameRenderer(FrameContext context, bool usesSourceFrames, RelayoutInstruction instruction);
    ~EditFrameRenderer() override;

    const FrameContext& context() const { return m_context; }

    // The frame function followed by the transitions, over the request's decoded pictures. A
    // request without a recorded picture still gives a frame: desktop recordings are drawn from
    // their screen and camera pictures, other recordings get black of the render size.
    Frame render(const FrameRequest& request) override;
    // Readies, one step a call, the pictures the box's transitions are drawn into and each of
    // their kinds.
    bool prepare(Size renderSize, int framesHeld) override;

    // The edited frame without transitions. `recorded` is read-only; the result is `recorded`
    // itself when nothing applies, else a frame of this renderer's pool.
    Frame frame(const Frame& recorded, const Frame& screen, const Frame& camera, double outputTime);
    // The frame function's result with the transition of `outputTime` drawn over it.
    Frame transitionPass(const Frame& recorded, const Frame& screen, const Frame& camera, double outputTime);

private:
    struct Worker;
    struct Work;
    std::unique_ptr<Worker> borrow();
    void giveBack(std::unique_ptr<Worker> worker);
    Frame desktopFrame(const Frame& screen, const Frame& camera, const SourceInfo::Frame& recorded, double t,
                       double outputTime, Worker& worker);
    void zoom(Work& work);
    std::optional<ZoomView> view(const Work& work, double t) const;

    FrameContext m_context;
    bool m_usesSourceFrames;
    RelayoutInstruction m_instruction;
    std::shared_ptr<FramePool> m_pool;
    CursorRenderer m_cursor;
    CaptionRenderer m_captions;
    DividerRenderer m_divider;
    std::mutex m_workersLock;  // guards m_workers
    std::vector<std::unique_ptr<Worker>> m_workers;
    // The size prepare() fills the pool for and the frames it has reserved; guarded by m_workersLock.
    Size m_reservedSize;
    int m_reserved = 0;
};

// The picture side of a built edit: the frame function the player and the exporter call for
// every output frame, with the pictures it needs decoded and the rate and size to draw at.
struct VideoComposition {
    std::shared_ptr<EditFrameRenderer> renderer;
    // True when frames need the screen and camera movies (fullscreen stretches, desktop
    // recordings); the tracks to decode are then `instruction.requiredSourceTrackIds()`,
    // otherwise the recording alone.
    bool usesSourceFrames = false;
    RelayoutInstruction instruction;
    Size renderSize;
    MediaTime frameDuration;  // 1 / frame rate
};

// Builds the video composition of `document` over its built `asset`. The document is copied
// into the frame context; `box` is read live on every frame, so most edits show in the next
// frame without a rebuild. A box that gains or loses fullscreen stretches needs a new build to
// switch between the recording alone and the source movies.
VideoComposition lookComposition(const EditDocument& document, const Composition& asset, std::shared_ptr<LookBox> box,
                                 std::optional<std::vector<CameraRegion>> regions,
                                 std::shared_ptr<const CursorTimeline> cursor, std::optional<SourceInfo> sources,
                                 Size renderSize, float frameRate, std::shared_ptr<Relayout> relayout,
                                 std::shared_ptr<DesktopEditCompositor> desktopCompositor);

}  // namespace tessary
