#pragma once

#include "platform/media/MediaTime.h"

#include <algorithm>
#include <utility>

namespace tessary {

// Decides which render ticks become recorded frames. Frames are due on a grid of 1/fps that
// starts at the first frame recorded since the pacing was reset. A tick records when it comes
// at most `tolerance` before the next deadline; the engine passes half its tick interval, so
// the tick nearest each deadline records whatever its wake-up jitter. A tick after a deadline
// records too and the grid stays where it was: a tick that was late, or skipped while another
// overran, is made up by the next ticks, so the movie keeps one frame per frame interval.
// Behind by kMaxLagFrames intervals or more (a stall), the grid starts again at the frame just
// recorded: a lost stretch is not refilled with a burst of frames.
// A plain value owned by the render thread.
struct RecordPacer {
    static constexpr int kMaxLagFrames = 3;

    MediaTime nextRecordTime = MediaTime::invalid();

    bool isDue(MediaTime now, MediaTime tolerance) const {
        return !nextRecordTime.isValid() || now >= nextRecordTime - tolerance;
    }
    // A frame was recorded at `now`; the next is due one interval (1/fps, fps below 1 counts as
    // 1) after this one's deadline.
    void recorded(MediaTime now, int fps) {
        const MediaTime interval{1, std::max(fps, 1)};
        const bool stalled = nextRecordTime.isValid() && now >= nextRecordTime + MediaTime{kMaxLagFrames, std::max(fps, 1)};
        nextRecordTime = !nextRecordTime.isValid() || stalled ? now + interval : nextRecordTime + interval;
    }
    void reset() { nextRecordTime = MediaTime::invalid(); }
};

// Turns the left button's state, read once per tick, into clicks: a press counts once however
// many ticks it is held, and stays pending until a recorded frame takes it.
struct ClickLatch {
    bool mouseWasDown = false;
    bool pendingClick = false;

    void observe(bool leftButtonDown) {
        if (leftButtonDown && !mouseWasDown) pendingClick = true;
        mouseWasDown = leftButtonDown;
    }
    // The pending click, cleared.
    bool take() { return std::exchange(pendingClick, false); }
};

}  // namespace tessary
