#pragma once

#include "document/Composition.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "render/FrameFunction.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tessary {

// Where the sound is heard while it plays: output seconds now, and output seconds per second.
struct Playhead {
    double time = 0;
    double rate = 1;
};

// An edited frame ready to be shown.
struct AheadFrame {
    Frame frame;                   // null: nothing to show at that time (black)
    MediaTime time;                // output time the frame belongs to
    std::uint64_t generation = 0;  // the restart() it was rendered for
    bool first = false;            // the frame at the restart's own time
};

// The player's picture side: one thread ("player.video") that decodes the composition's video
// tracks with the media layer's FrameReader, calls the frame function for each output frame and
// keeps a few rendered frames ahead of the playhead in a bounded queue.
//
// After restart(t), the first frame rendered is the one at exactly t, then one per frame period
// on the frame-rate grid, up to the composition's end; the thread waits while the queue is full.
// While the sound plays, a frame that could only be ready after the sound has passed it is
// skipped: the next frame rendered is the first one still ahead of the sound once rendered (by
// the time rendering has been taking), so slow rendering drops frames instead of letting the
// picture fall behind the sound. While the queue is full after a frame was rendered and the
// sound is not playing, the thread lets the frame function ready itself (FrameFunction::prepare),
// one step per wake, until it has nothing left to ready.
// The queue, the settings and the generation are guarded by `m_lock`, which is never held while
// decoding or rendering; the decoders and the frame function belong to the thread. Frames of an
// older generation are dropped by whoever meets them.
class FrameAhead {
public:
    struct Settings {
        std::shared_ptr<const Composition> composition;
        std::shared_ptr<FrameFunction> frameFunction;
        Size renderSize;
        double frameRate = 30;
    };

    // `ready` runs on the video thread after each frame is queued (keep it short: post an event).
    // `failed` runs there when a source cannot be decoded (once per restart). `playhead`, also
    // called there, tells where the sound of a generation is while it plays (none otherwise).
    FrameAhead(int capacity, std::function<void()> ready, std::function<void(const MediaError&)> failed,
               std::function<std::optional<Playhead>(std::uint64_t generation)> playhead = {});
    ~FrameAhead();
    FrameAhead(const FrameAhead&) = delete;
    FrameAhead& operator=(const FrameAhead&) = delete;

    // Drops every queued frame and starts rendering at `time` under `generation`.
    void restart(Settings settings, MediaTime time, std::uint64_t generation);
    // The oldest queued frame, if any (frames of older generations are dropped first).
    std::optional<AheadFrame> front();
    // Removes the oldest queued frame.
    void pop();
    // Frames skipped so far, never rendered because the sound had passed them. Any thread.
    long long skipped() const { return m_skipped.load(std::memory_order_relaxed); }

private:
    void run();
    // Moves `nextIndex` past the frames the playing sound will have passed before a frame
    // started now is rendered, counting them as skipped.
    void skipPassed(const Settings& settings, std::uint64_t generation, double renderSeconds, std::int64_t& nextIndex);

    const std::size_t m_capacity;
    std::function<void()> m_ready;
    std::function<void(const MediaError&)> m_failed;
    std::function<std::optional<Playhead>(std::uint64_t)> m_playhead;
    std::atomic<long long> m_skipped{0};

    std::mutex m_lock;  // guards the fields below up to m_thread
    std::condition_variable m_wake;
    std::deque<AheadFrame> m_queue;
    Settings m_settings;
    MediaTime m_restartTime;
    std::uint64_t m_generation = 0;
    bool m_restarted = false;
    bool m_stop = false;

    std::thread m_thread;
};

}  // namespace tessary
