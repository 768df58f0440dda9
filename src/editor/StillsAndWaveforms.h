#pragma once

#include "document/MusicSettings.h"
#include "editor/PoolJob.h"
#include "render/LookBox.h"
#include "render/OpenedRecording.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessary {

// Media of the open recording read for the views: the camera still of the look thumbnails, a
// camera frame for the crop sheet, and the voice and song waveforms with the voice's silence
// threshold. Every field notifies only on a real change.
//
// Threads: called on the GUI thread; the reading runs on the editor's job pool (shared with the
// background jobs, at low priority). Results land on the GUI thread, where close() or a newer
// load of the same waveform drops them.
class StillsAndWaveforms : public QObject {
    Q_OBJECT

public:
    StillsAndWaveforms(JobPool& pool, const std::shared_ptr<const OpenedRecording>& recording, QObject* parent = nullptr);

    QList<float> waveform() const { return m_waveform; }
    void setWaveform(QList<float> peaks);
    QList<float> musicWaveform() const { return m_musicWaveform; }
    void setMusicWaveform(QList<float> peaks);
    QImage lookPicture() const { return m_lookPicture; }
    void setLookPicture(const QImage& picture);
    float soundThreshold() const { return m_soundThreshold; }
    void setSoundThreshold(float threshold) { m_soundThreshold = threshold; }

    // The camera still half-way into the recording (at most 1 s in), cropped to the camera; a
    // desktop recording's from its camera movie, and none without one.
    void loadCameraStill();
    // A frame of the separate camera movie at `sourceSeconds` (at most 1920 x 1920); `done`
    // gets a null image when there is none.
    void cameraFrame(double sourceSeconds, std::function<void(QImage)> done);
    // Reloads the voice waveform of `heardPath`, the silence threshold and the voice activity
    // in `box`; only the newest of overlapping loads stores its result.
    void loadWaveform(const QString& heardPath, std::shared_ptr<LookBox> box);
    // Reloads the song's waveform (none without a song); a newer load drops an older one's.
    void loadMusicWaveform(const std::optional<MusicSettings>& music);
    // Results still on their way are dropped.
    void close() { m_closed = true; }

    // The silence threshold of a waveform: between the 10th and 90th percentile peaks, at 0.15
    // of the way up, at least 0.04.
    static float silenceThreshold(const QList<float>& peaks);

signals:
    void waveformChanged();
    void musicWaveformChanged();
    void lookPictureChanged();

private:
    JobPool& m_pool;
    const std::shared_ptr<const OpenedRecording>& m_recording;
    QList<float> m_waveform;
    QList<float> m_musicWaveform;
    QImage m_lookPicture;
    float m_soundThreshold = 0.2f;
    std::uint64_t m_waveformGeneration = 0;
    std::uint64_t m_musicWaveformGeneration = 0;
    bool m_closed = false;
};

}  // namespace tessary
