// Reading media of the open recording for the views and the frame renderer: the camera still
// of the look thumbnails, a camera frame for the crop sheet, the natural sizes of the separate
// movies, and the voice and song waveforms. The reading runs on the job pool; results land on
// the GUI thread, where a closed model or a newer load drops them.
#include "editor/EditorModel.h"

#include "document/SidecarFile.h"
#include "editor/EditorLog.h"
#include "effects/MusicLibrary.h"
#include "effects/Waveform.h"
#include "platform/core/ThreadName.h"
#include "platform/media/FrameGrabber.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// A picture of the movie at `seconds`, at most `maximum` in size; a null image when none.
QImage still(const QString& path, double seconds, Size maximum) {
    FrameGrabber::Options options;
    options.maximumSize = maximum;
    auto grabber = FrameGrabber::open(path, options);
    if (!grabber) return {};
    auto frame = grabber->frame(seconds);
    if (!frame || frame->frame.isNull()) return {};
    return frame->frame.image().copy();
}

template <class Work, class Land>
void runThenLand(QThreadPool& pool, QPointer<EditorModel> self, Work work, Land land) {
    pool.start([self, work = std::move(work), land = std::move(land)]() mutable {
        setCurrentThreadName("app.tessary.editor.jobs");
        lowerCurrentThreadPriority();  // reading media for views never competes with playback
        auto result = work();
        QMetaObject::invokeMethod(
            self.data(),
            [self, land = std::move(land), result = std::move(result)]() mutable {
                if (self) land(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

void EditorModel::loadCameraStill() {
    // Half-way into the recording, at most 1 s in, cropped to where the camera picture sat.
    const double t = std::min(sourceDuration() / 2, 1.0);
    Rect region{0, 0, 1, 1};
    if (m_recording->cameraTrack && !m_recording->cameraTrack->empty())
        if (auto r = cameraRect(*m_recording->cameraTrack, t)) region = *r;
    runThenLand(
        m_jobs.pool(), this,
        [url = m_recording->moviePath, t, region] {
            QImage image = still(url, t, Size{540, 960});
            if (image.isNull()) return image;
            const QRect crop(int(std::lround(region.minX() * image.width())), int(std::lround(region.minY() * image.height())),
                             int(std::lround(region.width() * image.width())),
                             int(std::lround(region.height() * image.height())));
            return image.copy(crop.intersected(image.rect()));
        },
        [this](QImage image) {
            if (!m_closed) setLookPicture(image);
        });
}

void EditorModel::cameraFrame(std::function<void(QImage)> done) {
    runThenLand(
        m_jobs.pool(), this,
        [path = sidecar::sidecarPath(m_recording->moviePath, ".camera.mov"), t = m_clock.sourceTime()] {
            return still(path, t, Size{1920, 1920});
        },
        [done = std::move(done)](QImage image) {
            if (done) done(std::move(image));
        });
}

float EditorModel::silenceThreshold(const QList<float>& peaks) {
    if (peaks.isEmpty()) return 0.04f;
    QList<float> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    const float low = sorted[n / 10];
    const float high = sorted[(9 * n) / 10];
    return std::max(low + (high - low) * 0.15f, 0.04f);
}

void EditorModel::loadWaveform() {
    // Only the newest load stores its result: an older one may finish later with the sound the
    // user no longer hears.
    const std::uint64_t generation = ++m_waveformGeneration;
    runThenLand(
        m_jobs.pool(), this, [path = heardPath()] { return Waveform::load(path); },
        [this, generation](std::vector<float> peaks) {
            if (m_closed || generation != m_waveformGeneration) return;
            setWaveform(QList<float>(peaks.begin(), peaks.end()));
            if (peaks.empty()) return;  // the threshold and the voice activity stay as they were
            m_soundThreshold = silenceThreshold(m_waveform);
            m_lookBox->setVoiceValue(VoiceActivity::from(peaks, 200, m_soundThreshold));
        });
}

void EditorModel::loadMusicWaveform() {
    const std::uint64_t generation = ++m_musicWaveformGeneration;
    const auto music = m_storedDocument.music;
    if (!music) return setMusicWaveform({});
    const auto path = music->songPath(MusicLibrary::musicFolder());
    if (!path) return setMusicWaveform({});
    runThenLand(
        m_jobs.pool(), this, [path = *path] { return Waveform::load(path); },
        [this, generation](std::vector<float> peaks) {
            if (m_closed || generation != m_musicWaveformGeneration) return;
            setMusicWaveform(QList<float>(peaks.begin(), peaks.end()));
        });
}

}  // namespace tessary
