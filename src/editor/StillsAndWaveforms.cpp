/*
 * Reads pictures and sound peaks of the open recording on the job pool and stores them for the
 * views on the GUI thread. A load first copies the paths and numbers it needs out of the
 * recording, so the pool job works on its own values; a second callback then lands the result
 * through a setter that signals a change. The two waveform loads also number themselves with a
 * counter, and a landing result whose number is no longer the newest is dropped.
 */
#include "editor/StillsAndWaveforms.h"

#include "document/SidecarFile.h"
#include "editor/PoolJob.h"
#include "effects/MusicLibrary.h"
#include "effects/Waveform.h"
#include "layout/CameraRegion.h"
#include "platform/core/ThreadName.h"
#include "platform/media/FrameGrabber.h"
#include "render/VoiceActivity.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// A picture of the movie at `seconds`, at most `maximum` in size; a null image when none.
QImage stillOf(const QString& path, double seconds, Size maximum) {
    FrameGrabber::Options options;
    options.maximumSize = maximum;
    auto grabber = FrameGrabber::open(path, options);
    if (!grabber) return {};
    auto frame = grabber->frame(seconds);
    if (!frame || frame->frame.isNull()) return {};
    // The deep copy gives the result pixels of its own, since the frame and the grabber both end
    // with this function.
    return frame->frame.image().copy();
}

}  // namespace

// `m_recording` is a reference to the caller's shared pointer, not a share in it: that pointer
// object must outlive this one, and the loads read whatever recording it holds when they are
// called.
StillsAndWaveforms::StillsAndWaveforms(JobPool& pool, const std::shared_ptr<const OpenedRecording>& recording, QObject* parent)
    : QObject(parent), m_pool(pool), m_recording(recording) {}

void StillsAndWaveforms::setWaveform(QList<float> peaks) {
    if (peaks == m_waveform) return;
    m_waveform = std::move(peaks);
    emit waveformChanged();
}

void StillsAndWaveforms::setMusicWaveform(QList<float> peaks) {
    if (peaks == m_musicWaveform) return;
    m_musicWaveform = std::move(peaks);
    emit musicWaveformChanged();
}

void StillsAndWaveforms::setLookPicture(const QImage& picture) {
    // Pictures compare by identity: comparing pixels would cost more than the refresh it saves.
    if (picture.cacheKey() == m_lookPicture.cacheKey()) return;
    m_lookPicture = picture;
    emit lookPictureChanged();
}

void StillsAndWaveforms::loadCameraStill() {
    // A 10 s recording gives min(5, 1) = 1 s and a 1.2 s one gives 0.6 s; an unknown duration
    // counts as 0 and takes the first picture.
    const double t = std::min(m_recording->duration().value_or(0.0) / 2, 1.0);
    if (m_recording->isDesktop()) {
        // A desktop recording's movie is the whole canvas, with the screen as recorded (sensitive
        // text in clear) and an empty camera when there was none: its camera is its camera movie.
        if (!m_recording->sources->hasCamera) return setLookPicture({});
        runThenLand(
            m_pool, this,
            [path = sidecar::sidecarPath(m_recording->moviePath, ".camera.mov"), t] {
                return stillOf(path, t, Size{540, 960});
            },
            [this](QImage image) {
                if (!m_closed) setLookPicture(image);
            });
        return;
    }
    // The whole picture stays the region when there is no camera track or it has no camera
    // rectangle at `t`.
    Rect region{0, 0, 1, 1};
    if (m_recording->cameraTrack && !m_recording->cameraTrack->empty())
        if (auto r = cameraRect(*m_recording->cameraTrack, t)) region = *r;
    runThenLand(
        m_pool, this,
        [url = m_recording->moviePath, t, region] {
            QImage image = stillOf(url, t, Size{540, 960});
            if (image.isNull()) return image;
            // The region is in fractions of the picture, so it is scaled by the size actually
            // decoded: x 0.5 and width 0.5 of a 540 pixel wide still give columns 270 to 539.
            const QRect crop(int(std::lround(region.minX() * image.width())), int(std::lround(region.minY() * image.height())),
                             int(std::lround(region.width() * image.width())),
                             int(std::lround(region.height() * image.height())));
            // Rounding the origin and the size separately can overshoot by a pixel: halves of a 5
            // pixel width round to 3 + 3 = 6. Without the intersection, `copy` would fill the
            // excess with transparent pixels.
            return image.copy(crop.intersected(image.rect()));
        },
        [this](QImage image) {
            if (!m_closed) setLookPicture(image);
        });
}

void StillsAndWaveforms::cameraFrame(double t, std::function<void(QImage)> done) {
    runThenLand(
        m_pool, this,
        [path = sidecar::sidecarPath(m_recording->moviePath, ".camera.mov"), t] {
            return stillOf(path, t, Size{1920, 1920});
        },
        [done = std::move(done)](QImage image) {
            if (done) done(std::move(image));
        });
}

// Percentiles rather than the extremes keep a few stray peaks from moving the threshold. For ten
// peaks 0.0, 0.1 … 0.9 the indices are 1 and 9, so low is 0.1, high is 0.9 and the result is 0.1 +
// 0.8 * 0.15 = 0.22. A single peak uses index 0 for both.
float StillsAndWaveforms::silenceThreshold(const QList<float>& peaks) {
    if (peaks.isEmpty()) return 0.04f;
    QList<float> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    const float low = sorted[n / 10];
    const float high = sorted[(9 * n) / 10];
    return std::max(low + (high - low) * 0.15f, 0.04f);
}

void StillsAndWaveforms::loadWaveform(const QString& heardPath, std::shared_ptr<LookBox> box) {
    // Only the newest load stores its result: an older one may finish later with the sound the
    // user no longer hears.
    const std::uint64_t generation = ++m_waveformGeneration;
    runThenLand(
        m_pool, this, [path = heardPath] { return Waveform::load(path); },
        [this, generation, box = std::move(box)](std::vector<float> peaks) {
            if (m_closed || generation != m_waveformGeneration) return;
            setWaveform(QList<float>(peaks.begin(), peaks.end()));
            if (peaks.empty()) return;  // the threshold and the voice activity stay as they were
            // Taken from the waveform just stored, and before the next line, which needs the new
            // threshold to tell voice from silence.
            m_soundThreshold = silenceThreshold(m_waveform);
            box->setVoiceValue(VoiceActivity::from(peaks, 200, m_soundThreshold));
        });
}

void StillsAndWaveforms::loadMusicWaveform(const std::optional<MusicSettings>& music) {
    // Counted before the early returns, so that taking the song away also outdates a load still
    // running; otherwise its peaks would reappear after the waveform was cleared.
    const std::uint64_t generation = ++m_musicWaveformGeneration;
    if (!music) return setMusicWaveform({});
    const auto path = music->songPath(MusicLibrary::musicFolder());
    if (!path) return setMusicWaveform({});
    runThenLand(
        m_pool, this, [path = *path] { return Waveform::load(path); },
        [this, generation](std::vector<float> peaks) {
            if (m_closed || generation != m_musicWaveformGeneration) return;
            setMusicWaveform(QList<float>(peaks.begin(), peaks.end()));
        });
}

}  // namespace tessary
