#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaTime.h"

#include <memory>
#include <span>

namespace tessary {

// One decoded picture of a composition video track at the frame's time.
struct TrackFrame {
    int trackId = 0;       // the composition track (1 the recording, 101 screen, 102 camera)
    Frame frame;           // read-only: shared with the decoder's pool
    MediaTime sourceTime;  // the source time the picture was taken at
};

// Everything a frame function gets for one edited frame.
struct FrameRequest {
    MediaTime outputTime;                 // composition (output) time of the frame
    Size renderSize;                      // the size the edited frame is drawn in
    std::span<const TrackFrame> sources;  // the video tracks that have a piece at outputTime

    // The picture of a track, or null when the track has none at this time.
    const TrackFrame* source(int trackId) const {
        for (const auto& s : sources)
            if (s.trackId == trackId) return &s;
        return nullptr;
    }
};

// Draws one edited frame from the composition's decoded source pictures. The player and the
// exporter call it on their own rendering threads, possibly for several frames at once, so an
// implementation keeps per-call state on the stack or behind its own lock. It never fails: when
// it has nothing to draw it returns a null frame, which is shown as black.
class FrameFunction {
public:
    virtual ~FrameFunction() = default;
    virtual Frame render(const FrameRequest& request) = 0;
    // Does one step of readying what a later frame of `renderSize` would otherwise make on the
    // spot (an effect's scratch pictures, costly to touch the first time); the caller keeps up to
    // `framesHeld` of the function's frames at once. The player calls it on its rendering thread
    // while it has frames enough in hand and is not playing, until it returns false: nothing
    // (more) to ready.
    virtual bool prepare(Size renderSize, int framesHeld) {
        (void)renderSize;
        (void)framesHeld;
        return false;
    }
};

// The frame function of an edit without picture effects: the recorded picture (track 1) as it
// was composed live, untouched.
class RecordedPictureFunction final : public FrameFunction {
public:
    Frame render(const FrameRequest& request) override {
        const TrackFrame* recorded = request.source(1);
        return recorded ? recorded->frame : Frame();
    }
};

}  // namespace tessary
