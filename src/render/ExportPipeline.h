#pragma once

#include "document/Composition.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/image/YuvPicture.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "render/FrameFunction.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessary {

class FramePool;

// One edited frame of an export, in output order.
struct ExportFrame {
    std::int64_t index = 0;
    MediaTime time;  // output time on the frame-rate grid
    Frame frame;     // null: nothing to show (black), unless planes are set; read-only
    // With Settings::keepPlanes: the recorded picture's decoded planes, when the frame function
    // left it untouched (frame is then null). Encode these instead: no trip through BGRA.
    YuvPicture planes;
};

// The picture side of an export: decodes a composition's video tracks, runs the frame function
// for every frame of the output grid (0, 1/rate, 2/rate, ... before the composition's end) and
// hands the frames out in order.
//
// Threads: "export.decode" decodes the tracks in output order (one reader per track, one seek
// at the start and wherever the timeline jumps); "export.render.N" workers, one per core, each
// render one frame at a time and then run `finish` on it (say, scaling for a GIF); the caller
// takes the frames in order with next(). At most `capacity` frames are decoded, rendering or
// waiting to be taken at any moment, so the decoder waits for the slowest stage and memory
// stays bounded. `m_lock` guards the queues, counters and the error; it is never held while
// decoding, rendering or finishing.
class ExportPipeline {
public:
    struct Settings {
        std::shared_ptr<const Composition> composition;
        std::shared_ptr<FrameFunction> function;  // null: the recorded picture (track 1) as it is
        std::vector<int> trackIds;                // the video tracks to decode; empty: every one
        Size renderSize;
        double frameRate = 30;
        // Runs on the render worker after the frame function; may be empty.
        std::function<Frame(const Frame& rendered)> finish;
        // With no frame function: runs on the render worker instead of the conversion to BGRA
        // and `finish`, on the recorded picture's decoded planes (say, scaling them straight to
        // a GIF's size); may be empty.
        std::function<Frame(const YuvPicture& recorded)> finishPlanes;
        int workers = 0;  // 0: one per core this process may use
        // Keep the decoded planes of pictures that reach the output untouched (see ExportFrame);
        // the others are converted to BGRA on the render workers.
        bool keepPlanes = false;
        const std::atomic<bool>* cancel = nullptr;  // checked between frames; may be null
    };

    explicit ExportPipeline(Settings settings);
    ~ExportPipeline();
    ExportPipeline(const ExportPipeline&) = delete;
    ExportPipeline& operator=(const ExportPipeline&) = delete;

    // The number of frames the grid holds.
    std::int64_t frameCount() const { return m_count; }
    // Waits for the next frame in order; none after the last one (or once cancelled). A source
    // that cannot be decoded ends the stream with its error.
    Result<std::optional<ExportFrame>, MediaError> next();

    static std::int64_t frameCount(MediaTime duration, double frameRate);
    // The cores this process may run on (fewer than the machine's when it is pinned): more
    // workers than that only take turns and crowd out the encoder's own threads.
    static int usableCores();

private:
    struct Job;
    void decode();
    void render(int worker);
    ExportFrame rendered(Job& job);
    bool cancelled() const { return m_settings.cancel && m_settings.cancel->load(std::memory_order_relaxed); }

    Settings m_settings;
    std::int64_t m_count = 0;
    std::size_t m_capacity = 8;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;                      // decoded, waiting for a worker
    std::map<std::int64_t, ExportFrame> m_done;  // rendered, waiting for next()
    std::int64_t m_decoded = 0;                  // frames handed to m_jobs
    std::int64_t m_taken = 0;                    // frames returned by next()
    bool m_decodeEnded = false;
    bool m_stop = false;
    std::optional<MediaError> m_error;

    bool m_recordedAsIs = false;             // no frame function: the recorded picture is the output
    std::shared_ptr<FramePool> m_converted;  // BGRA of kept planes that the function draws on
    std::thread m_decoder;
    std::vector<std::thread> m_workers;
};

}  // namespace tessary
