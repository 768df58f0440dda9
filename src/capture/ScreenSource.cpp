/*
 * Runs one screen capture stream at a time and keeps its newest complete picture for readers on
 * other threads. start() works out a full and a preview size, builds the stream and ties its
 * callbacks to this object; setRecording() moves the running stream between the two sizes. The
 * screen callback stores picture, content rectangle, size flag and time under m_lock, where the
 * getters read them, while sound goes straight on to onAudio. m_operationLock serialises starting,
 * stopping and reconfiguring, and is taken before m_lock wherever both are held.
 */
#include "capture/ScreenSource.h"

#include "capture/CaptureLog.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary {

namespace {

// Halves away from zero, as the sizes are specified.
int roundedHalfAway(double v) { return int(std::round(v)); }

}  // namespace

ScreenSource::ScreenSource(std::shared_ptr<ScreenCaptureService> service) : m_service(std::move(service)) {}

// The stream's callbacks capture `this`, so capture is stopped and the stream released before the
// members go.
ScreenSource::~ScreenSource() {
    std::lock_guard op(m_operationLock);
    if (m_stream) m_stream->stopCapture();
    m_stream.reset();
}

// Full size is points times the pixel scale `k`, shrunk in proportion until the longer side is at
// most 3840; preview is one pixel per point. 2560x1440 points at k = 2 give 5120x2880, scaled by
// 0.75 to a full size of 3840x2160, with a preview of 2560x1440.
std::pair<ScreenSource::PixelSize, ScreenSource::PixelSize> ScreenSource::streamSizes(Size points, double k) {
    double pw = points.width * k, ph = points.height * k;
    const double longer = std::max(pw, ph);
    if (longer > 3840) {
        pw *= 3840 / longer;
        ph *= 3840 / longer;
    }
    const int fw = roundedHalfAway(pw), fh = roundedHalfAway(ph);
    const PixelSize full{fw <= 2 ? 2 : fw, fh <= 2 ? 2 : fh};
    const int w1 = roundedHalfAway(points.width), h1 = roundedHalfAway(points.height);
    // The preview must be narrower than the full size, otherwise both are the same: at k = 1, 1920
    // points are not below 1920 pixels, so full is used twice.
    const PixelSize preview = std::max(w1, 2) < fw ? PixelSize{std::max(w1, 2), std::max(h1, 2)} : full;
    return {full, preview};
}

// A failure after the old stream is gone returns with m_stream and m_config empty, so stop() and
// setRecording() do nothing until a later start succeeds.
Status<DeviceError> ScreenSource::start(const ContentFilter& filter, int fps, bool showsCursor, bool full,
                                        std::optional<Rect> area, bool capturesAudio, bool audioOnly) {
    std::lock_guard op(m_operationLock);
    // 1. Whatever ran before is stopped first.
    if (m_stream) {
        std::unique_ptr<ScreenStream> old = std::move(m_stream);
        m_config.reset();
        // Called before m_lock is taken, because the screen callback needs that lock too.
        old->stopCapture();
        std::lock_guard guard(m_lock);
        m_latest = {};
        m_latestContent.reset();
    }
    const Size points = area ? area->size : filter.contentRect().size;
    const auto [fullSize, previewSize] = streamSizes(points, filter.pointPixelScale());
    {
        // Stored before the stream exists, since the screen callback reads these fields from its
        // first sample on.
        std::lock_guard guard(m_lock);
        m_audioOnly = audioOnly;
        m_fullSize = fullSize;
        m_previewSize = previewSize;
    }

    ScreenStreamConfiguration config;
    const PixelSize size = full ? fullSize : previewSize;
    config.width = size.width;
    config.height = size.height;
    config.minimumFrameInterval = {1, fps};
    config.showsCursor = showsCursor;
    config.queueDepth = 5;
    config.captureResolution = full ? CaptureResolution::best : CaptureResolution::nominal;
    if (area) config.sourceRect = *area;
    // With sound alone wanted, the picture is cut to 16x16 once a second, overriding `fps` and
    // `full`; didOutputScreenSample() discards what still arrives.
    if (audioOnly) {
        config.width = 16;
        config.height = 16;
        config.minimumFrameInterval = {1, 1};
        config.captureResolution = CaptureResolution::nominal;
    }
    if (capturesAudio) {
        config.capturesAudio = true;
        config.sampleRate = 48000;
        config.channelCount = 2;
        config.excludesCurrentProcessAudio = true;
    }

    auto made = m_service->makeStream(filter, config, [this](const DeviceError& e) { didStop(e); });
    if (!made) return made.error();
    std::unique_ptr<ScreenStream> stream = std::move(*made);
    if (auto s = stream->addScreenOutput([this](const ScreenSample& sample) { didOutputScreenSample(sample); }, queueLabel);
        !s)
        return s;
    if (capturesAudio) {
        if (auto s = stream->addAudioOutput([this](const PcmView& pcm) { didOutputAudio(pcm); }, audioQueueLabel); !s)
            return s;
    }
    if (auto s = stream->startCapture(); !s) {
        qCWarning(logCapture) << "screen stream failed to start:" << s.error().detail.c_str();
        return s;
    }
    qCInfo(logCapture) << "screen stream started" << config.width << "x" << config.height << "at" << fps << "fps; audio"
                       << capturesAudio << "audio only" << audioOnly;
    // Kept only once capture runs; on the early returns above the local pointer destroys the
    // stream.
    m_stream = std::move(stream);
    m_config = config;
    return {};
}

void ScreenSource::stop() {
    std::lock_guard op(m_operationLock);
    if (!m_stream) return;
    std::unique_ptr<ScreenStream> stream = std::move(m_stream);
    m_config.reset();
    stream->stopCapture();
    stream.reset();
    std::lock_guard guard(m_lock);
    m_latest = {};
    m_latestContent.reset();
    qCInfo(logCapture) << "screen stream stopped";
}

// Switches size and rate on the running stream instead of restarting it. Does nothing without a
// stream or in audio-only mode, whose tiny picture must stay as it is.
void ScreenSource::setRecording(bool recording, int fps) {
    std::lock_guard op(m_operationLock);
    if (!m_stream || !m_config) return;
    PixelSize size;
    {
        std::lock_guard guard(m_lock);
        if (m_audioOnly) return;
        size = recording ? m_fullSize : m_previewSize;
    }
    const FrameInterval interval{1, fps};
    ScreenStreamConfiguration& c = *m_config;
    // Spares the stream a reconfiguration when rate and size already match, as when preview and
    // full size are equal and `fps` is unchanged.
    if (c.minimumFrameInterval == interval && c.width == size.width && c.height == size.height) return;
    c.minimumFrameInterval = interval;
    c.width = size.width;
    c.height = size.height;
    c.captureResolution = recording ? CaptureResolution::best : CaptureResolution::nominal;
    if (auto s = m_stream->updateConfiguration(c); !s)
        qCWarning(logCapture) << "screen stream reconfiguration failed:" << s.error().detail.c_str();
}

void ScreenSource::didOutputScreenSample(const ScreenSample& sample) {
    {
        std::lock_guard guard(m_lock);
        if (m_audioOnly) return;
    }
    // Samples without a complete picture leave the previous one in place, so readers keep the last
    // good frame.
    if (sample.frame.isNull() || sample.info.status != ScreenFrameStatus::complete) return;
    const int w = sample.frame.width(), h = sample.frame.height();
    const std::optional<Rect> rect = content(sample.info, w, h);
    // Declared before the guard, so it is destroyed after it: the old picture's release never
    // holds up readers of m_lock.
    Frame previous;  // released outside the lock
    std::lock_guard guard(m_lock);
    m_latestContent = rect;
    previous = std::exchange(m_latest, sample.frame);
    m_latestTakenAt = sample.info.displayTime;
    // Judged by the picture's real size, not by the last request, because frames of the old size
    // may still arrive after setRecording().
    m_latestIsFull = w == m_fullSize.width && h == m_fullSize.height;
}

void ScreenSource::didOutputAudio(const PcmView& pcm) {
    if (!pcm.data || pcm.frameCount <= 0) return;
    if (onAudio) onAudio(pcm);
}

// Takes only m_lock and leaves m_stream set; the next start() or stop() releases it. onStop runs
// after the lock is dropped, so it may call the getters.
void ScreenSource::didStop(const DeviceError& error) {
    {
        std::lock_guard guard(m_lock);
        m_latest = {};
    }
    qCWarning(logCapture) << "screen stream stopped by itself:" << error.detail.c_str();
    if (onStop) onStop(error);
}

// One lock covers all four fields, so no new sample can slip in between them as it could between
// separate getter calls.
ScreenSource::Latest ScreenSource::latestSnapshot() const {
    std::lock_guard guard(m_lock);
    return {m_latest, m_latestIsFull, m_latestContent, m_latestTakenAt};
}

Frame ScreenSource::latest() const {
    std::lock_guard guard(m_lock);
    return m_latest;
}

std::optional<Rect> ScreenSource::latestContent() const {
    std::lock_guard guard(m_lock);
    return m_latestContent;
}

bool ScreenSource::latestIsFull() const {
    std::lock_guard guard(m_lock);
    return m_latestIsFull;
}

ScreenSource::PixelSize ScreenSource::previewSize() const {
    std::lock_guard guard(m_lock);
    return m_previewSize;
}

ScreenSource::PixelSize ScreenSource::fullSize() const {
    std::lock_guard guard(m_lock);
    return m_fullSize;
}

bool ScreenSource::audioOnly() const {
    std::lock_guard guard(m_lock);
    return m_audioOnly;
}

// Finds which part of a width x height picture holds captured content, as fractions of the
// picture. Returns nothing when the rectangle is missing, empty or not finite, when no reading of
// it fits, or when it fills the picture.
std::optional<Rect> ScreenSource::content(const ScreenFrameInfo& info, int width, int height) {
    if (!info.contentRect || !isFinite(*info.contentRect)) return std::nullopt;
    const Rect r = *info.contentRect;
    if (!(r.width() > 0) || !(r.height() > 0)) return std::nullopt;
    // A missing or non-finite factor counts as 1, which leaves the rectangle unscaled.
    const double sf = info.scaleFactor && std::isfinite(*info.scaleFactor) ? *info.scaleFactor : 1.0;
    const double cs = info.contentScale && std::isfinite(*info.contentScale) ? *info.contentScale : 1.0;
    const double W = width, H = height;
    auto scaled = [&](double s) { return Rect{r.x() * s, r.y() * s, r.width() * s, r.height() * s}; };
    // A plausible rectangle lies inside the picture, give or take one pixel for rounding, and
    // covers at least half of each side; the second test rejects readings scaled too small.
    auto fits = [&](const Rect& c) {
        return c.minX() >= -1 && c.minY() >= -1 && c.maxX() <= W + 1 && c.maxY() <= H + 1 && c.width() >= W * 0.5 &&
               c.height() >= H * 0.5;
    };
    // The rectangle's unit is not taken for granted: each scaling is tried in this order and the
    // first that fits wins. For a 1920x1080 picture, a 1440x1080 rectangle with sf = 2 becomes
    // 2880 wide and fails, then fits unscaled.
    std::array<std::optional<Rect>, 4> candidates = {
        sf > 0 ? std::optional<Rect>(scaled(sf)) : std::nullopt,
        r,
        sf * cs > 0 ? std::optional<Rect>(scaled(sf * cs)) : std::nullopt,
        cs > 0 ? std::optional<Rect>(scaled(cs)) : std::nullopt,
    };
    std::optional<Rect> chosen;
    for (const auto& c : candidates)
        if (c && fits(*c)) {
            chosen = c;
            break;
        }
    if (!chosen) return std::nullopt;
    const Rect c = *chosen;
    // Less than three pixels missing on both sides counts as a full picture, so rounding alone
    // never causes a crop.
    if (W - c.width() < 3 && H - c.height() < 3) return std::nullopt;
    // The clamps take back the one-pixel tolerance of `fits`. 1440x1080 at the origin of a
    // 1920x1080 picture gives 0, 0, 0.75, 1.
    return Rect{std::max(c.x(), 0.0) / W, std::max(c.y(), 0.0) / H, std::min(c.width(), W) / W, std::min(c.height(), H) / H};
}

// Applies a rectangle from content(): width 0.75 of a 1920x1080 picture yields a 1440x1080 view.
// Without a rectangle the picture comes back whole.
Frame ScreenSource::cropped(const Frame& picture, const std::optional<Rect>& rect) {
    if (!rect || picture.isNull()) return picture;
    const Rect e = picture.bounds();
    // Top-left origin: the rectangle's minY maps straight down from the top.
    const Rect crop = Rect{e.minX() + rect->minX() * e.width(), e.minY() + rect->minY() * e.height(),
                           rect->width() * e.width(), rect->height() * e.height()}
                          .integral()
                          .intersection(e);
    // A crop of two pixels or less on either side is ignored in favour of the whole picture.
    if (crop.width() > 2 && crop.height() > 2) return picture.view(crop);
    return picture;
}

const QColorSpace& ScreenSource::colorSpace() {
    // Built on the first call and shared afterwards, so the returned reference stays valid; C++
    // makes this initialisation thread-safe.
    static const QColorSpace space(QColorSpace::SRgb);
    return space;
}

}  // namespace tessary
