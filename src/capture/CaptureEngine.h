#pragma once

#include "capture/CameraPictureMaker.h"
#include "capture/CameraSource.h"
#include "capture/Compositor.h"
#include "capture/LivePointer.h"
#include "capture/RecordPacer.h"
#include "capture/Recorder.h"
#include "capture/ScreenSource.h"
#include "document/CursorSettings.h"
#include "document/CursorTrack.h"
#include "layout/CameraLook.h"
#include "layout/Layout.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/image/FramePool.h"
#include "platform/media/MediaTime.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessary {

class CursorRenderer;
class PointerState;
class PreviewMailbox;

// The live loop of the recording studio: composes the canvas 30 or 60 times a second from the
// newest camera and screen frames, hands recorded frames to the recorder and preview frames to
// the GUI thread, samples the pointer and lets the screen framing follow it.
//
// Threads, as a debugger names them (queue labels "app.tessary.<name>"), and who does what:
//   GUI thread            constructs and destroys the engine; the studio model and the look
//                         page push settings (setLayout, setCameraLook, ...) under stateLock and
//                         call startRendering/setActive/setRenderRate, which return at once;
//                         preview frames arrive here through a latest-only mailbox and go to
//                         the preview sink.
//   "render"              (m_renderThread) the render timer and every change of it, and every
//                         tick: renderFrame(). Only this thread touches the fields marked
//                         "render thread" below and the compositor.
//   source threads        camera frames, screen frames, microphone and system sound belong to
//                         the sources; the engine reads their newest frames under their own
//                         locks, one source at a time, and points their sound at the recorder.
//   "render.camera"       (m_cameraPictures) makes the camera picture with its look
//                         from the newest camera frame; each tick takes the newest finished one.
//   "writer"              the recorder's; a recorded frame is handed over without waiting.
// Locks: stateLock (m_stateLock) is held only to copy a value in or out and never together
// with another lock; the engine never holds two source or recorder locks at once.
// Threading of the picture work: every picture step of a tick runs on the thread named above
// that does it, with no pool of workers of its own: the per-frame steps are our own loops,
// QPainter draws in bands below the raster engine's threading, and OpenCV calls that do not
// fan out. On a two-core machine the encoders need the other core; helper threads per call
// would take it from them (and allocate a task each time).
//
// Frames: canvases come from the compositor's pool (both orientations, and the desktop canvas:
// the compositor picks the drawing by the layout's mode, so desktop mode needs nothing here); a
// recorded frame is shared with the recorder (never drawn into afterwards); the compositor
// keeps the last canvas and draws the next one into it once nobody else holds it; the preview
// of a recording with a pointer is drawn on a copy from the engine's own pool. Pools grow
// rather than starve, so neither a slow preview consumer nor a slow encoder makes a tick wait.
class CaptureEngine {
public:
    using PreviewSink = std::function<void(const Frame&)>;
    using Clock = std::chrono::steady_clock;

    // What the engine works with, passed in so that a test reaches it through the same door
    // as the application.
    struct Services {
        // The pointer pictures of the live preview; the engine makes its own when none is given.
        std::shared_ptr<CursorRenderer> cursors;
        // How the camera source reaches cameras, and the screen source its screens.
        CameraBackends cameras = standardCameraBackends();
        std::shared_ptr<ScreenCaptureService> screens = ScreenCaptureService::standard();
    };

    // GUI thread. Starts the render thread with its timer not yet made.
    CaptureEngine();
    explicit CaptureEngine(Services services);
    // GUI thread. Stops the render thread after its current tick.
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Makes the render timer once; it runs when the engine is active (the engine starts
    // active: call setActive(false) first to make it paused).
    void startRendering();
    // Starts or pauses the render timer; returns at once.
    void setActive(bool active);
    // Ticks per second of the render timer; returns at once. A rate below 1 is ignored.
    void setRenderRate(int fps);

    // The pixel size of the newest frame of the panel's source: the camera frame, or the part
    // of the screen frame that holds the captured content. Nothing without a frame. Any thread.
    std::optional<Size> contentSize(Panel panel) const;
    // A still of the newest camera frame for look thumbnails, or nothing when there is no frame
    // or it is black. Any thread.
    std::optional<Frame> cameraStill() const;

    CameraSource& camera() { return m_camera; }
    ScreenSource& screen() { return m_screen; }
    Recorder& recorder() { return *m_recorder; }
    CursorRenderer& cursorRenderer() { return *m_cursors; }

    // Values pushed by the studio model and the look page; any thread, each under stateLock.
    void setPreviewSink(PreviewSink sink);
    void setLayout(const Layout& layout);
    Layout layout() const;
    void setRecordingFPS(int fps);
    void setFollowRegion(std::optional<Rect> region);
    void setCameraLook(const CameraLook& look);
    void setShowsPointer(bool shows);
    // The last sampled kind of the system pointer.
    CursorKind pointerKind() const;
    // What a take keeps of the screen while the application's own countdown and starting
    // controls may still be on it (on Wayland they cannot be kept out of the screen's
    // pictures): holdScreenFrames() keeps no frame until keepScreenFramesFrom(time) says when
    // they were gone, then frames whose screen picture was taken at that host time or later.
    // So the take's first frame is the first one without them. Neither waits for ever: a hold
    // no release ends passes after kScreenHoldLimit, and a screen that sends no newer picture
    // (a still window) is kept as it is kScreenFreshLimit after the release. Any thread.
    void holdScreenFrames();
    void keepScreenFramesFrom(double hostTime);
    static constexpr double kScreenHoldLimit = 3.0;   // seconds
    static constexpr double kScreenFreshLimit = 1.0;  // seconds

    // Counters for tests and the end-of-recording log. Any thread.
    std::int64_t framesRendered() const { return m_framesRendered.load(); }
    std::int64_t framesRecorded() const { return m_framesRecorded.load(); }
    std::int64_t previewFramesReplaced() const;
    // The given fraction (0...1) of the tick durations since the last reset lies at or below
    // the result, in milliseconds: to 0.1 ms up to 50 ms, and exactly beyond (the slowest
    // kSlowTickCapacity ticks past 50 ms are kept as they were measured). Any thread.
    double tickDurationPercentileMs(double fraction) const;
    void resetTickDurations();

private:
    enum class CommandKind { startRendering, setActive, setRenderRate };
    struct Command {
        CommandKind kind;
        int value;
    };

    void post(Command command);
    void runLoop();
    void apply(const Command& command);
    void renderFrame();
    void deliverPreview(const Frame& frame);
    void measure(Clock::time_point t0);
    void samplePointerKind();
    // The pixel size of the captured content in a screen frame; nothing without a frame.
    static std::optional<Size> screenContentSize(const ScreenSource::Latest& latest);
    Clock::duration interval() const;

    // The sources and the recorder, created first and destroyed last.
    CameraSource m_camera;
    ScreenSource m_screen;
    std::shared_ptr<Recorder> m_recorder;
    std::shared_ptr<PointerState> m_pointer;    // a connection of its own: the render thread asks ahead
    std::shared_ptr<CursorRenderer> m_cursors;  // lookups from the render thread; see CursorRenderer
    std::shared_ptr<FramePool> m_previewPool;   // previews with the pointer while recording
    std::shared_ptr<FramePool> m_cameraPool;    // camera pictures with their look
    CameraPictureMaker m_cameraPictures;

    mutable std::mutex m_stateLock;  // guards the fields down to m_pointerKind
    PreviewSink m_previewSink;
    Layout m_layout;
    std::uint64_t m_layoutVersion = 1;  // bumped by every setLayout
    int m_recordingFPS = 30;
    std::optional<Rect> m_followRegion;
    CameraLook m_cameraLook;
    bool m_showsPointer = true;
    CursorKind m_pointerKind = CursorKind::arrow;
    // Host times: screen pictures taken before m_screenKeptFrom are not recorded until
    // m_screenGateUntil (0: no gate).
    double m_screenKeptFrom = 0;
    double m_screenGateUntil = 0;

    // Render thread.
    Compositor m_compositor;
    int m_renderFPS = 30;
    bool m_active = true;
    bool m_timerExists = false;
    bool m_timerRunning = false;
    Clock::time_point m_nextTick;
    Layout m_baseLayout;  // copy of m_layout as of m_seenLayoutVersion
    Layout m_tickLayout;  // the base with this tick's screen framing
    std::uint64_t m_seenLayoutVersion = 0;
    RecordPacer m_pacer;
    // The last canvas and what it was drawn from, so a tick with the same pictures shows it again.
    Frame m_lastCanvas;
    Frame m_lastCanvasCamera;
    Frame m_lastCanvasScreen;
    std::uint64_t m_lastCanvasLayoutVersion = 0;
    Framing m_lastCanvasScreenFraming;
    ClickLatch m_clicks;
    std::optional<Point> m_followFocus;
    std::int64_t m_frameCount = 0;
    struct Stats {
        int frames = 0;
        double total = 0;  // ms
        double worst = 0;  // ms
    } m_stats;

    std::unique_ptr<PreviewMailbox> m_mailbox;
    std::atomic<std::int64_t> m_framesRendered{0};
    std::atomic<std::int64_t> m_framesRecorded{0};
    static constexpr int kTickBuckets = 500;  // 0.1 ms each, up to 50 ms
    std::array<std::atomic<std::uint32_t>, kTickBuckets> m_tickDurations{};
    // Ticks of 50 ms or more, in microseconds as measured, so a stalled loop shows how long it
    // stalled. Past the capacity a slow tick replaces the shortest kept one if it is longer.
    static constexpr int kSlowTickCapacity = 4096;
    std::array<std::atomic<std::uint32_t>, kSlowTickCapacity> m_slowTicks{};
    std::atomic<std::uint32_t> m_slowTickCount{0};  // all slow ticks since the reset

    std::mutex m_loopLock;  // guards m_commands and m_stopping
    std::condition_variable m_loopWake;
    std::vector<Command> m_commands;
    bool m_stopping = false;
    std::thread m_renderThread;
};

}  // namespace tessary
