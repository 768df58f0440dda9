// Playing, seeking, scrubbing and the hover preview.
#include "editor/EditorModel.h"

#include "editor/EditorLog.h"
#include "effects/ScrubAudio.h"

#include <algorithm>

namespace tessary {

namespace {
MediaTime at(double seconds) { return MediaTime::fromSeconds(seconds, 6000); }
}  // namespace

void EditorModel::togglePlay() {
    // A peek has moved the player to the hovered spot while the clock kept the playhead, so
    // playback starts only once a seek back has completed.
    if (m_peeking && !m_isPlaying) {
        m_scrubAudio->stop();
        m_peeking = false;
        seek(m_clock.sourceTime(), [this] { m_player.play(); });
        return;
    }
    if (m_isPlaying) {
        m_player.pause();
        // The playhead rests where the picture stopped, also between two periodic updates.
        m_clock.setSourceTime(m_storedDocument.sourceTime(m_player.currentTime().seconds()));
        return;
    }
    const double t = m_storedDocument.outputTime(m_clock.sourceTime());
    // The clock counts source time and the player output time, hence the conversion. In a 10 s
    // edit, 9.97 restarts from the beginning while 9.5 plays on.
    if (t >= m_storedDocument.outputDuration() - 0.05) seek(0, [this] { m_player.play(); });
    else m_player.play();
}

void EditorModel::seek(double s, std::function<void()> done) {
    if (m_peeking) m_scrubAudio->stop();
    m_peeking = false;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double c = std::clamp(s, 0.0, std::max(0.0, sourceDuration()));
    const double t = m_storedDocument.outputTime(c);
    // Converting to output time and back puts the playhead on the source time that the edit maps
    // this position to, where scrub() keeps the raw one.
    m_clock.setSourceTime(m_storedDocument.sourceTime(t));
    qCDebug(logEditor, "seek to %.*fs, player status %ld", 2, s,
            long(m_player.status() == PlaybackStatus::paused          ? 0
                 : m_player.status() == PlaybackStatus::waitingToPlay ? 1
                                                                      : 2));
    // A counter, not a flag, because seeks can overlap. Until it returns to zero,
    // livePlayheadTime() reads the clock. The callback lowers it whatever result it gets, and then
    // runs `done`.
    ++m_seeksInFlight;
    QPointer<EditorModel> self(this);
    m_player.seek(at(t), SeekTolerance::exact, [self, done = std::move(done)](bool) {
        if (!self) return;
        --self->m_seeksInFlight;
        if (done) done();
    });
}

void EditorModel::scrub(double s) {
    if (m_peeking) m_scrubAudio->stop();
    m_peeking = false;
    const double c = std::clamp(s, 0.0, std::max(0.0, sourceDuration()));
    // The playhead follows the pointer smoothly, also across removed clips.
    m_clock.setSourceTime(c);
    ++m_seeksInFlight;
    QPointer<EditorModel> self(this);
    m_player.seek(at(m_storedDocument.outputTime(c)), SeekTolerance::frame, [self](bool) {
        if (self) --self->m_seeksInFlight;
    });
}

// Leaves the clock alone, which is how endPeek() knows where to return the picture.
void EditorModel::peek(double s) {
    if (m_isPlaying) return;
    m_peeking = true;
    m_scrubAudio->setGain(float(m_storedDocument.volume));
    m_scrubAudio->prepare(heardPath());
    const double c = std::clamp(s, 0.0, std::max(0.0, sourceDuration()));
    m_scrubAudio->move(c);
    m_player.seek(at(m_storedDocument.outputTime(c)), SeekTolerance::frame);
}

void EditorModel::endPeek() {
    if (!m_peeking) return;
    m_scrubAudio->stop();
    m_peeking = false;
    m_player.seek(at(m_storedDocument.outputTime(m_clock.sourceTime())), SeekTolerance::exact);
}

double EditorModel::livePlayheadTime() const {
    // During a seek the player may still report the position it is leaving, so the clock answers
    // instead.
    if (m_player.status() == PlaybackStatus::playing && m_seeksInFlight == 0)
        return m_storedDocument.sourceTime(m_player.currentTime().seconds());
    return m_clock.sourceTime();
}

}  // namespace tessary
