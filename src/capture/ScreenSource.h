#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/devices/ScreenStream.h"
#include "platform/image/Frame.h"
#include "platform/media/Pcm.h"

#include <QColorSpace>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary {

class FramePool;

// The screen stream: a display, one application's windows, one window or an area, plus the
// sound the computer plays. Keeps only the newest complete frame, with where the captured
// content lies inside it, for the capture engine's next render tick; hands system sound on at
// once through `onAudio`. Idle, the stream runs at its preview size; recording, at full size.
//
// Threads, as a debugger names them (queue labels "app.tessary.<name>"):
//   "screen"                   the stream's frame handler: replaces the newest frame under `lock`
//   "systemaudio"              system sound buffers, passed straight to `onAudio`
//   the stream's thread        a stream that ends by itself calls `onStop` there
//   callers of start/stop/setRecording  these block until the stream has changed and run one
//                              at a time (an internal operation lock); call them off the GUI thread
//
// Locks: `lock` (m_lock) guards latest, latestIsFull, latestContent, previewSize, fullSize and
// audioOnly; it is held only to copy values and never across a call into the stream.
// `m_operationLock` guards m_stream and m_config and is held for a whole operation.
class ScreenSource {
public:
    struct PixelSize {
        int width = 2;
        int height = 2;
        friend bool operator==(const PixelSize&, const PixelSize&) = default;
    };
    // What the engine takes each tick, copied under `lock` at once.
    struct Latest {
        Frame frame;
        bool isFull = false;
        std::optional<Rect> content;  // normalised, top-left origin; none: the whole frame
        double takenAt = 0;           // host time the picture was taken (hostTimeSeconds())
    };

    explicit ScreenSource(std::shared_ptr<ScreenCaptureService> service = ScreenCaptureService::standard());
    ~ScreenSource();
    ScreenSource(const ScreenSource&) = delete;
    ScreenSource& operator=(const ScreenSource&) = delete;

    // Set once before the first start (the studio model and the capture engine at their
    // construction). `onStop` runs on the stream's thread and must not call back into this
    // source there; it moves to the main thread itself. `onAudio` runs on the audio thread.
    std::function<void(const DeviceError&)> onStop;
    std::function<void(const PcmView&)> onAudio;

    // Stops any running stream, then starts one for `filter` (see the sizes below). `area` is
    // in the filtered display's points, origin at its top-left corner. On failure nothing runs
    // and the error is the stream's.
    Status<DeviceError> start(const ContentFilter& filter, int fps, bool showsCursor, bool full, std::optional<Rect> area,
                              bool capturesAudio, bool audioOnly);
    // Stops and forgets the running stream, then drops the newest frame and its rectangle.
    // Without a stream nothing happens (the newest frame stays).
    void stop();
    // Switches a running picture stream between preview size (false) and full size (true) at
    // `fps`; reconfigures only when size or rate differ. Errors are ignored.
    void setRecording(bool recording, int fps);

    Latest latestSnapshot() const;
    Frame latest() const;
    std::optional<Rect> latestContent() const;
    bool latestIsFull() const;
    PixelSize previewSize() const;
    PixelSize fullSize() const;
    bool audioOnly() const;

    // The stream's sample handlers (public so a stream of any back-end can be pointed at them).
    void didOutputScreenSample(const ScreenSample& sample);
    void didOutputAudio(const PcmView& pcm);
    void didStop(const DeviceError& error);

    // Full and preview sizes for content of `points` at `pointPixelScale` pixels per point:
    // full = points × scale, longest side at most 3840, rounded, each side at least 2; preview
    // = one pixel per point (at least 2) when that is narrower than full, else full.
    static std::pair<PixelSize, PixelSize> streamSizes(Size points, double pointPixelScale);
    // Where the content lies in a W × H frame, normalised with a top-left origin; none when it
    // fills the frame (within 3 pixels) or cannot be told.
    static std::optional<Rect> content(const ScreenFrameInfo& info, int width, int height);
    // The picture cropped to a normalised top-left rectangle (a view, no copy); unchanged
    // without a rectangle or when the crop would be 2 pixels or less on a side.
    static Frame cropped(const Frame& picture, const std::optional<Rect>& rect);
    // The colour space of screen pictures: sRGB.
    static const QColorSpace& colorSpace();

    static constexpr const char* queueLabel = "app.tessary.screen";
    static constexpr const char* audioQueueLabel = "app.tessary.systemaudio";

private:
    const std::shared_ptr<ScreenCaptureService> m_service;

    std::mutex m_operationLock;                         // held by start, stop and setRecording for their whole run
    std::unique_ptr<ScreenStream> m_stream;             // guarded by m_operationLock
    std::optional<ScreenStreamConfiguration> m_config;  // guarded by m_operationLock

    mutable std::mutex m_lock;  // the source's `lock`: see the class comment
    Frame m_latest;
    bool m_latestIsFull = false;
    std::optional<Rect> m_latestContent;
    double m_latestTakenAt = 0;
    PixelSize m_previewSize;
    PixelSize m_fullSize;
    bool m_audioOnly = false;
};

}  // namespace tessary
