#include "capture/CaptureEngine.h"

#include "capture/CameraGamma.h"
#include "capture/CaptureLog.h"
#include "capture/CursorRenderer.h"
#include "capture/PreviewMailbox.h"
#include "platform/core/ThreadName.h"
#include "platform/devices/HostClock.h"
#include "platform/devices/PointerState.h"
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/core.hpp>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessary {
namespace {

// Capture times are nanoseconds of the host clock, the clock of every captured frame and sound.
constexpr std::int32_t kCaptureTimescale = 1'000'000'000;

MediaTime captureNow() { return MediaTime::fromSeconds(hostTimeSeconds(), kCaptureTimescale); }

// The screen service's own pointer reader where it has one (a Wayland screen cast's cursor
// metadata), else one on a display server connection of its own.
std::shared_ptr<PointerState> enginePointer(const std::shared_ptr<ScreenCaptureService>& screens) {
    if (screens)
        if (auto pointer = screens->pointer()) return pointer;
    return PointerState::open();
}

}  // namespace

CaptureEngine::CaptureEngine() : CaptureEngine(Services{}) {}

CaptureEngine::CaptureEngine(Services services)
    : m_camera(std::move(services.cameras)),
      m_screen(services.screens),
      m_recorder(std::make_shared<Recorder>()),
      m_pointer(enginePointer(services.screens)),
      m_cursors(services.cursors ? std::move(services.cursors) : std::make_shared<CursorRenderer>()),
      m_previewPool(FramePool::create("preview with pointer", 8)),
      m_cameraPool(FramePool::create("camera picture", 4)),
      m_cameraPictures(m_cameraPool),
      m_compositor(kVerticalCanvas) {
    // Sound goes straight from the sources' audio threads to the recorder, which the callbacks
    // keep alive.
    m_camera.onAudio = [recorder = m_recorder](const PcmView& pcm) { recorder->appendAudio(pcm); };
    m_screen.onAudio = [recorder = m_recorder](const PcmView& pcm) { recorder->appendSystemAudio(pcm); };
    // Camera and screen deliver out of step: most ticks change one panel, and the other is copied.
    m_compositor.setKeepsLastCanvas(true);
    m_mailbox = std::make_unique<PreviewMailbox>([this](const Frame& frame) { deliverPreview(frame); });
    m_renderThread = std::thread([this] { runLoop(); });
}

CaptureEngine::~CaptureEngine() {
    {
        std::lock_guard guard(m_loopLock);
        m_stopping = true;
    }
    m_loopWake.notify_all();
    if (m_renderThread.joinable()) m_renderThread.join();
    // The sources' sound callbacks keep the recorder alive until the sources go.
}

// ----- settings pushed under stateLock -----

void CaptureEngine::setPreviewSink(PreviewSink sink) {
    std::lock_guard guard(m_stateLock);
    m_previewSink = std::move(sink);
}

void CaptureEngine::setLayout(const Layout& layout) {
    std::lock_guard guard(m_stateLock);
    m_layout = layout;
    ++m_layoutVersion;
}

Layout CaptureEngine::layout() const {
    std::lock_guard guard(m_stateLock);
    return m_layout;
}

void CaptureEngine::setRecordingFPS(int fps) {
    std::lock_guard guard(m_stateLock);
    m_recordingFPS = fps;
}

void CaptureEngine::setFollowRegion(std::optional<Rect> region) {
    std::lock_guard guard(m_stateLock);
    m_followRegion = region;
}

void CaptureEngine::setCameraLook(const CameraLook& look) {
    std::lock_guard guard(m_stateLock);
    m_cameraLook = look;
}

void CaptureEngine::setShowsPointer(bool shows) {
    std::lock_guard guard(m_stateLock);
    m_showsPointer = shows;
}

CursorKind CaptureEngine::pointerKind() const {
    std::lock_guard guard(m_stateLock);
    return m_pointerKind;
}

void CaptureEngine::holdScreenFrames() {
    std::lock_guard guard(m_stateLock);
    m_screenKeptFrom = std::numeric_limits<double>::infinity();
    m_screenGateUntil = hostTimeSeconds() + kScreenHoldLimit;
}

void CaptureEngine::keepScreenFramesFrom(double hostTime) {
    std::lock_guard guard(m_stateLock);
    m_screenKeptFrom = hostTime;
    m_screenGateUntil = hostTime + kScreenFreshLimit;
}

std::int64_t CaptureEngine::previewFramesReplaced() const { return m_mailbox->replacedCount(); }

// ----- the render loop -----

void CaptureEngine::startRendering() { post({CommandKind::startRendering, 0}); }
void CaptureEngine::setActive(bool active) { post({CommandKind::setActive, active ? 1 : 0}); }
void CaptureEngine::setRenderRate(int fps) { post({CommandKind::setRenderRate, fps}); }

void CaptureEngine::post(Command command) {
    {
        std::lock_guard guard(m_loopLock);
        m_commands.push_back(command);
    }
    m_loopWake.notify_all();
}

CaptureEngine::Clock::duration CaptureEngine::interval() const {
    return std::chrono::nanoseconds(1'000'000'000 / m_renderFPS);
}

void CaptureEngine::runLoop() {
    setCurrentThreadName("app.tessary.render");
    // The render queue is user-interactive: ask for a higher priority than ordinary work (the
    // encoder's threads) where the system allows it; without the right it stays as it is.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), -10);
    // The live pointer style is drawn here once, before the first tick needs it.
    m_cursors->prepare(LivePointer::style().style);

    std::vector<Command> batch;
    std::unique_lock lock(m_loopLock);
    for (;;) {
        if (!m_commands.empty()) {
            batch.swap(m_commands);
            lock.unlock();
            for (const Command& command : batch) apply(command);
            batch.clear();
            lock.lock();
            continue;
        }
        if (m_stopping) return;
        auto wakeUp = [this] { return m_stopping || !m_commands.empty(); };
        if (!m_timerRunning) {
            m_loopWake.wait(lock, wakeUp);
            continue;
        }
        if (m_loopWake.wait_until(lock, m_nextTick, wakeUp)) continue;
        lock.unlock();
        renderFrame();
        // The next tick's pointer is asked for now and its answer waits for that tick: a tick
        // never waits for the display server, which a busy machine may be slow to schedule. The
        // reading is a tick old, about as old as the screen picture it is drawn over.
        if (m_pointer) m_pointer->askAhead();
        // A strict timer: ticks stay on their grid; ticks missed while a tick overran are
        // skipped rather than run back to back.
        const auto now = Clock::now();
        const auto step = interval();
        m_nextTick += step;
        if (m_nextTick <= now) m_nextTick += ((now - m_nextTick) / step + 1) * step;
        lock.lock();
    }
}

void CaptureEngine::apply(const Command& command) {
    switch (command.kind) {
    case CommandKind::startRendering:
        if (m_timerExists) return;
        m_timerExists = true;
        if (m_active) {
            m_timerRunning = true;
            m_nextTick = Clock::now();
        }
        return;
    case CommandKind::setActive: {
        const bool active = command.value != 0;
        if (active == m_active) return;
        m_active = active;
        if (active) {
            if (m_timerExists && !m_timerRunning) {
                m_timerRunning = true;
                m_nextTick = Clock::now();
            }
            return;
        }
        m_timerRunning = false;
        m_pacer.reset();
        m_followFocus.reset();
        m_cameraPictures.reset();
        m_lastCanvas = Frame();
        m_lastCanvasCamera = Frame();
        m_lastCanvasScreen = Frame();
        m_compositor.releaseLastCanvas();
        m_previewPool->trim();
        m_cameraPool->trim();
        return;
    }
    case CommandKind::setRenderRate:
        // A rate below one tick a second has no interval; it is ignored.
        if (command.value < 1 || command.value == m_renderFPS) return;
        m_renderFPS = command.value;
        if (m_timerRunning) m_nextTick = Clock::now();
        return;
    }
}

// ----- one tick -----

void CaptureEngine::renderFrame() {
    const auto t0 = Clock::now();
    // A recorded frame carries the time of its tick, not of the end of its drawing: the pictures
    // were taken before the tick, and a drawing that takes longer this time must not move the
    // frame off the recording's grid.
    const MediaTime tickTime = captureNow();

    CameraLook look;
    bool showsPointer = true;
    std::optional<Rect> followRegion;
    int recordingFPS = 30;
    CursorKind kind = CursorKind::arrow;
    bool hasSink = false;
    double screenKeptFrom = 0, screenGateUntil = 0;
    // Read before the state: a take's hold on the screen is set before its recorder starts, so a
    // tick that sees the recorder started also sees the hold, never the one before it.
    const bool recording = m_recorder->recording();
    {
        std::lock_guard guard(m_stateLock);
        // The layout is copied only when it changed, so a tick does not copy its strings.
        if (m_seenLayoutVersion != m_layoutVersion) {
            m_baseLayout = m_layout;
            m_tickLayout = m_layout;
            m_seenLayoutVersion = m_layoutVersion;
        }
        look = m_cameraLook;
        showsPointer = m_showsPointer;
        followRegion = m_followRegion;
        recordingFPS = m_recordingFPS;
        kind = m_pointerKind;
        hasSink = bool(m_previewSink);
        screenKeptFrom = m_screenKeptFrom;
        screenGateUntil = m_screenGateUntil;
    }
    m_tickLayout.screen = m_baseLayout.screen;
    Layout& layout = m_tickLayout;
    const bool cameraMode = layout.mode == CaptureMode::camera;
    const Size canvasSize = layout.canvasSize();

    // The pointer, read once for following, sampling and clicks.
    const std::optional<PointerReading> reading = m_pointer ? m_pointer->read() : std::nullopt;
    // The screen's newest frame, taken once: the pointer, the picture and the recorded sources
    // all speak of the same frame.
    const ScreenSource::Latest screenLatest = m_screen.latestSnapshot();
    LivePointer::Inputs inputs{followRegion, screenContentSize(screenLatest), std::nullopt};
    if (reading) inputs.location = reading->location;

    m_followFocus = LivePointer::applyFollow(layout, m_followFocus, inputs);
    const std::optional<CursorSample> sample = cameraMode ? std::nullopt : LivePointer::sample(layout, inputs, kind);
    m_clicks.observe(reading && reading->leftButtonDown);

    ++m_frameCount;
    if (sample && m_frameCount % 6 == 0 && m_recorder->recording()) samplePointerKind();

    // The camera picture (gamma and look) is made off this thread; the newest finished one is
    // used. The look is computed only on the part the canvas shows (with room for its blurs): in
    // a dual canvas that is about two thirds of a landscape camera.
    const Frame cameraFrame = m_camera.latest();
    std::optional<Rect> shownCamera;
    bool cameraPictureBehind = false;
    Frame cameraPicture;
    if (cameraFrame) {
        shownCamera = Compositor::shownCameraPart(layout, cameraFrame.size(),
                                                  CameraPictureMaker::lookMargin(cameraFrame.size()));
        const CameraPictureMaker::Picture made = m_cameraPictures.picture(cameraFrame, look, shownCamera);
        cameraPicture = made.frame;
        // A picture made for another framing may not hold all that this one draws (the
        // bilinear draw reads a pixel around it): the canvas waits for the picture of the new
        // framing, a tick or so, showing the last one again meanwhile.
        const Rect drawn = Compositor::shownCameraPart(layout, cameraFrame.size(), 1);
        cameraPictureBehind = cameraPicture && made.made.intersection(drawn) != drawn;
        if (cameraPictureBehind && !m_lastCanvas) cameraPicture = Frame();
    } else {
        m_cameraPictures.picture(cameraFrame, look);
    }

    // The screen picture, cropped to the captured content (a view, no copy).
    Frame screenPicture;
    if (!cameraMode && screenLatest.frame) screenPicture = ScreenSource::cropped(screenLatest.frame, screenLatest.content);

    // The canvas comes from the compositor's own pool. The sources deliver 30 pictures a second
    // or fewer and the timer ticks 60 times: a tick whose pictures and layout are those of the
    // last canvas shows that canvas again instead of drawing the same one (nothing ever draws
    // into a canvas the engine keeps: the pointer goes on a copy).
    const bool sameInputs = m_lastCanvas && (cameraPictureBehind || (m_lastCanvasLayoutVersion == m_seenLayoutVersion &&
                                                                     m_lastCanvasScreenFraming == layout.screen &&
                                                                     samePicture(m_lastCanvasCamera, cameraPicture) &&
                                                                     samePicture(m_lastCanvasScreen, screenPicture)));
    if (!sameInputs) {
        m_lastCanvas = Frame();  // the compositor keeps it until this compose copies from it
        m_lastCanvas = m_compositor.compose(layout, cameraPicture, screenPicture);
        m_lastCanvasLayoutVersion = m_seenLayoutVersion;
        m_lastCanvasScreenFraming = layout.screen;
        m_lastCanvasCamera = cameraPicture;
        m_lastCanvasScreen = screenPicture;
    }
    const Frame canvas = m_lastCanvas;
    if (!canvas) return;

    const std::optional<CursorSample> drawn = showsPointer && sample && sample->visible ? sample
                                                                                        : std::optional<CursorSample>();
    std::optional<Rect> screenRect;
    if (inputs.screenContent) {
        const Rect r = layout.screenRect(*inputs.screenContent);
        screenRect = Rect{r.x() / canvasSize.width, r.y() / canvasSize.height, r.width() / canvasSize.width,
                          r.height() / canvasSize.height};
    }

    if (!recording) {
        m_pacer.reset();
        m_clicks.pendingClick = false;
    } else {
        const MediaTime now = tickTime;
        // The tick nearest each deadline records: half a tick either way.
        const MediaTime tolerance{std::chrono::nanoseconds(interval()).count() / 2, kCaptureTimescale};
        // A screen picture that may still show the countdown is not the take's: the take
        // begins with the first one taken after it was gone.
        const bool screenHeld = !cameraMode && screenLatest.takenAt < screenKeptFrom && now.seconds() < screenGateUntil;
        if (!screenHeld && m_pacer.isDue(now, tolerance)) {
            std::optional<Recorder::Sources> sources;
            if (!cameraMode)
                sources = Recorder::Sources{screenLatest.isFull ? screenLatest.frame : Frame(), cameraFrame, layout,
                                            screenLatest.content};
            m_recorder->appendVideo(canvas, now, layout.normalizedRect(Panel::camera), sample, m_clicks.take(), sources);
            m_pacer.recorded(now, recordingFPS);
            ++m_framesRecorded;
        }
    }

    // The preview shows the pointer; a recorded frame never gets it, so while recording (or
    // whenever someone else holds the canvas) it is drawn on a copy.
    Frame preview = canvas;
    if (drawn && hasSink) {
        if (!recording && canvas.useCount() == 1) {
            LivePointer::draw(*m_cursors, canvas, *drawn, screenRect);
        } else if (Frame second = m_previewPool->acquire(canvasSize)) {
            image::copy(canvas, second);
            LivePointer::draw(*m_cursors, second, *drawn, screenRect);
            preview = std::move(second);
        }
    }

    if (hasSink) m_mailbox->post(std::move(preview));
    ++m_framesRendered;
    measure(t0);
}

void CaptureEngine::deliverPreview(const Frame& frame) {
    PreviewSink sink;
    {
        std::lock_guard guard(m_stateLock);
        sink = m_previewSink;
    }
    if (sink) sink(frame);
}

void CaptureEngine::measure(Clock::time_point t0) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const int bucket = int(ms * 10);
    if (bucket < kTickBuckets) {
        m_tickDurations[std::size_t(std::max(bucket, 0))].fetch_add(1, std::memory_order_relaxed);
    } else {
        const auto us = std::uint32_t(std::min(ms * 1000, 4.0e9));
        const std::uint32_t n = m_slowTickCount.fetch_add(1, std::memory_order_relaxed);
        if (n < std::uint32_t(kSlowTickCapacity)) {
            m_slowTicks[n].store(us, std::memory_order_relaxed);
        } else {
            // Full: the longest ones matter for the high percentiles, so the shortest kept one goes.
            auto shortest = std::min_element(m_slowTicks.begin(), m_slowTicks.end(), [](const auto& a, const auto& b) {
                return a.load(std::memory_order_relaxed) < b.load(std::memory_order_relaxed);
            });
            if (shortest->load(std::memory_order_relaxed) < us) shortest->store(us, std::memory_order_relaxed);
        }
    }
    ++m_stats.frames;
    m_stats.total += ms;
    m_stats.worst = std::max(m_stats.worst, ms);
    if (m_stats.frames == 300) {
        qCDebug(logCaptureRender, "render avg %.2f ms, worst %.2f ms", m_stats.total / 300, m_stats.worst);
        m_stats = {};
    }
}

double CaptureEngine::tickDurationPercentileMs(double fraction) const {
    const std::uint64_t slow = m_slowTickCount.load(std::memory_order_relaxed);
    std::uint64_t total = slow;
    for (const auto& count : m_tickDurations) total += count.load(std::memory_order_relaxed);
    if (total == 0) return 0;
    // The rank of the wanted tick, 1-based: the smallest one with at least `fraction` of all
    // ticks at or below it.
    const auto rank = std::max<std::uint64_t>(1, std::uint64_t(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(total))));
    std::uint64_t seen = 0;
    for (int bucket = 0; bucket < kTickBuckets; ++bucket) {
        seen += m_tickDurations[std::size_t(bucket)].load(std::memory_order_relaxed);
        if (seen >= rank) return (bucket + 1) / 10.0;
    }
    // Among the slow ticks: sorted, the kept ones are the longest (the shortest may have been
    // replaced), so rank from the top.
    std::vector<std::uint32_t> kept;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(slow, kSlowTickCapacity));
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) kept.push_back(m_slowTicks[i].load(std::memory_order_relaxed));
    if (kept.empty()) return kTickBuckets / 10.0;
    std::sort(kept.begin(), kept.end());
    const std::uint64_t fromTop = total - rank;  // ticks longer than the wanted one
    const std::size_t index = fromTop >= n ? 0 : n - 1 - std::size_t(fromTop);
    return kept[index] / 1000.0;
}

void CaptureEngine::resetTickDurations() {
    for (auto& count : m_tickDurations) count.store(0, std::memory_order_relaxed);
    m_slowTickCount.store(0, std::memory_order_relaxed);
}

void CaptureEngine::samplePointerKind() {
    if (!m_pointer) return;
    CursorKind kind;
    switch (m_pointer->cursorKind()) {
    case SystemCursorKind::unknown: return;
    case SystemCursorKind::iBeam: kind = CursorKind::text; break;
    case SystemCursorKind::pointingHand: kind = CursorKind::hand; break;
    case SystemCursorKind::arrow:
    default: kind = CursorKind::arrow; break;
    }
    std::lock_guard guard(m_stateLock);
    m_pointerKind = kind;
}

// ----- sources -----

std::optional<Size> CaptureEngine::contentSize(Panel panel) const {
    if (panel == Panel::camera) {
        const Frame frame = m_camera.latest();
        if (!frame) return std::nullopt;
        return frame.size();
    }
    return screenContentSize(m_screen.latestSnapshot());
}

std::optional<Size> CaptureEngine::screenContentSize(const ScreenSource::Latest& latest) {
    if (!latest.frame) return std::nullopt;
    if (!latest.content) return latest.frame.size();
    return Size{std::round(latest.content->width() * latest.frame.width()),
                std::round(latest.content->height() * latest.frame.height())};
}

std::optional<Frame> CaptureEngine::cameraStill() const {
    const Frame frame = m_camera.latest();
    if (!frame) return std::nullopt;
    const auto pool = FramePool::create("camera still", 1);
    const Frame still = CameraGamma::applied(frame, *pool);
    // The average colour, each channel rounded to 0...255; a nearly black picture is no still.
    const cv::Scalar mean = cv::mean(frameMat(still));
    const long sum = std::lround(mean[0]) + std::lround(mean[1]) + std::lround(mean[2]);
    if (sum <= 30) return std::nullopt;
    return still;
}

}  // namespace tessary
