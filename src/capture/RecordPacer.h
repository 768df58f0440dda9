#pragma once

#include "platform/media/MediaTime.h"

#include <algorithm>
#include <utility>

namespace tessary {

// Decides which render ticks become recorded frames. A frame is due when no frame has been
// recorded since the pacing was reset, or when the tick comes at most `tolerance` before the
// deadline; the next deadline counts from the time of the frame just recorded (not from the
// previous deadline), so a late tick never makes the next frames bunch up.
// A plain value owned by the render thread.
struct RecordPacer {
    static constexpr MediaTime tolerance{4, 1000};

    MediaTime nextRecordTime = MediaTime::invalid();

    bool isDue(MediaTime now) const { return !nextRecordTime.isValid() || now >= nextRecordTime - tolerance; }
    // A frame was recorded at `now`; the next is due 1/fps later (fps below 1 counts as 1).
    void recorded(MediaTime now, int fps) { nextRecordTime = now + MediaTime{1, std::max(fps, 1)}; }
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

} // namespace tessary
