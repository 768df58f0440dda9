/*
 * Keeps a playhead in source seconds in step with a player that runs in output seconds, converting
 * between them through the committed document. Seeks and scrubs set the clock first and then send
 * the player after it; during playback the player's periodic time drives the clock instead, once
 * observe() has connected it. The count of seeks in flight separates the two directions. A hover
 * peek moves the picture and scrub sound but not the clock, so ending it or pressing play first
 * brings the player back to the clock's time.
 */
#include "editor/EditPlayback.h"

#include "editor/EditHistory.h"
#include "editor/EditorLog.h"
#include "effects/ScrubAudio.h"
#include "effects/VoiceIsolation.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
MediaTime playerTime(double seconds) { return MediaTime::fromSeconds(seconds, 6000); }
}  // namespace

// Both arguments are held as references, so a later commit, or another recording put into the
// owner's pointer, is seen here without a call.
EditPlayback::EditPlayback(const EditHistory& history, const std::shared_ptr<const OpenedRecording>& recording, QObject* parent)
    : QObject(parent), m_history(history), m_recording(recording), m_scrubAudio(std::make_unique<ScrubAudio>()) {
    connect(&m_player, &EditPlayer::statusChanged, this, [this] {
        // Waiting to play counts as playing, so a change between those two states emits nothing.
        const bool playing = m_player.status() != PlaybackStatus::paused;
        if (playing == m_isPlaying) return;
        m_isPlaying = playing;
        emit isPlayingChanged();
    });
}

// Defined here because destroying the unique_ptr needs the complete ScrubAudio, which the header
// only declares.
EditPlayback::~EditPlayback() = default;

const EditDocument& EditPlayback::document() const { return m_history.document(); }

QString EditPlayback::heardPath(const EditDocument& document, const QString& moviePath) {
    if (document.voiceIsolation.value_or(false) && VoiceIsolation::isReady(moviePath))
        return VoiceIsolation::sidecarPath(moviePath);
    return moviePath;
}

void EditPlayback::observe() {
    m_timeObserver = connect(&m_player, &EditPlayer::periodicTime, this, &EditPlayback::onPeriodicTime);
}

// Pending callbacks hold their own share of the flag, so they still read true after the member is
// reset.
void EditPlayback::stopTransitionPreview() {
    if (m_transitionPreview) *m_transitionPreview = true;
    m_transitionPreview.reset();
}

void EditPlayback::close() {
    m_player.pause();
    if (m_timeObserver) disconnect(*m_timeObserver);
    m_timeObserver.reset();
    stopTransitionPreview();
    m_scrubAudio->shutDown();
    m_player.clear();
}

void EditPlayback::resetScrubSound() { m_scrubAudio->reset(); }

// While a seek is pending the clock already holds its target, and a time the player reports from
// before it would pull the playhead back.
void EditPlayback::onPeriodicTime(double outputSeconds) {
    if (m_player.status() == PlaybackStatus::playing && m_seeksInFlight == 0)
        m_clock.setSourceTime(document().sourceTime(outputSeconds));
}

void EditPlayback::togglePlay() {
    if (m_peeking && !m_isPlaying) {
        m_scrubAudio->stop();
        m_peeking = false;
        // The player still stands at the hovered time, so playback may start only after the seek
        // back to the playhead.
        seek(m_clock.sourceTime(), [this] { m_player.play(); });
        return;
    }
    if (m_isPlaying) {
        m_player.pause();
        // The playhead rests where the sound was heard, also between two periodic updates.
        m_clock.setSourceTime(document().sourceTime(m_player.currentTime().seconds()));
        return;
    }
    const double t = document().outputTime(m_clock.sourceTime());
    // Within 0.05 s of the end, play starts over: with 10 s of output, 9.96 restarts and 9.90
    // plays on.
    if (t >= document().outputDuration() - 0.05) seek(0, [this] { m_player.play(); });
    else m_player.play();
}

void EditPlayback::seek(double s, std::function<void()> done) {
    if (m_peeking) m_scrubAudio->stop();
    m_peeking = false;
    const double c = std::clamp(s, 0.0, std::max(0.0, sourceDuration()));
    const double t = document().outputTime(c);
    // Mapping to output and back puts the playhead on a time the edit can show, whereas scrub()
    // keeps the raw clamped time.
    m_clock.setSourceTime(document().sourceTime(t));
    qCDebug(logEditor, "seek to %.*fs, player status %ld", 2, s,
            long(m_player.status() == PlaybackStatus::paused          ? 0
                 : m_player.status() == PlaybackStatus::waitingToPlay ? 1
                                                                      : 2));
    // A count, not a flag, because seeks can overlap; the playhead follows the player again only
    // when the last one has reported.
    ++m_seeksInFlight;
    QPointer<EditPlayback> self(this);
    m_player.seek(playerTime(t), SeekTolerance::exact, [self, done = std::move(done)](bool) {
        if (!self) return;
        --self->m_seeksInFlight;
        if (done) done();
    });
}

void EditPlayback::scrub(double s) {
    if (m_peeking) m_scrubAudio->stop();
    m_peeking = false;
    const double c = std::clamp(s, 0.0, std::max(0.0, sourceDuration()));
    // The playhead follows the pointer smoothly, also across removed clips.
    m_clock.setSourceTime(c);
    ++m_seeksInFlight;
    QPointer<EditPlayback> self(this);
    m_player.seek(playerTime(document().outputTime(c)), SeekTolerance::frame, [self](bool) {
        if (self) --self->m_seeksInFlight;
    });
}

void EditPlayback::peek(double s) {
    // This seek is not counted in m_seeksInFlight; the clock stays put because periodic times are
    // ignored unless the player is playing.
    if (m_isPlaying) return;
    m_peeking = true;
    m_scrubAudio->setGain(float(document().volume));
    m_scrubAudio->prepare(heardPath(document(), m_recording->moviePath));
    const double c = std::clamp(s, 0.0, std::max(0.0, sourceDuration()));
    m_scrubAudio->move(c);
    m_player.seek(playerTime(document().outputTime(c)), SeekTolerance::frame);
}

void EditPlayback::endPeek() {
    if (!m_peeking) return;
    m_scrubAudio->stop();
    m_peeking = false;
    // Peeks seek only to frame tolerance, so the return to the playhead is exact.
    m_player.seek(playerTime(document().outputTime(m_clock.sourceTime())), SeekTolerance::exact);
}

double EditPlayback::livePlayheadTime() const {
    // Reads the player directly for a position fresher than the last periodic update, under the
    // same condition as onPeriodicTime().
    if (m_player.status() == PlaybackStatus::playing && m_seeksInFlight == 0)
        return document().sourceTime(m_player.currentTime().seconds());
    return m_clock.sourceTime();
}

void EditPlayback::previewTransition(const Uuid& id) {
    // A newer preview cancels the running one, which then leaves the player alone.
    if (m_transitionPreview) *m_transitionPreview = true;
    auto cancelled = std::make_shared<bool>(false);
    m_transitionPreview = cancelled;
    const auto list = document().transitions.value_or(std::vector<CutTransition>{});
    const auto it = std::find_if(list.begin(), list.end(), [&](const CutTransition& t) { return t.id == id; });
    const auto placed = it == list.end() ? std::nullopt : document().placed(*it);
    if (!placed) {
        m_transitionPreview.reset();
        return;
    }
    // The transition with 0.6 s of context on each side.
    const double half = placed->place == CutTransition::Place::cut ? placed->length / 2 : placed->length;
    // Times here are output seconds. A 1 s transition on a cut at 5 s gives half 0.5, start 3.9
    // and end 6.1, so the timer runs 2200 ms, provided the output lasts that long.
    const double start = placed->place == CutTransition::Place::start ? 0.0 : std::max(0.0, placed->time - half - 0.6);
    const double end = std::min((placed->place == CutTransition::Place::end ? placed->time : placed->time + half) + 0.6,
                                document().outputDuration());
    const int sleepMs = int(std::lround(std::max(end - start, 0.2) * 1000));
    QPointer<EditPlayback> self(this);
    seek(document().sourceTime(start), [self, cancelled, sleepMs] {
        if (!self || *cancelled) return;
        self->m_player.play();
        // With this object as context, the timer's call is dropped once it is destroyed, so the
        // inner lambda needs no null check.
        QTimer::singleShot(sleepMs, self.data(), [self, cancelled] {
            if (*cancelled) return;
            if (self->m_transitionPreview == cancelled) self->m_transitionPreview.reset();
            // Paused by hand, or another command took over: the player is not ours any more.
            if (self->m_player.status() == PlaybackStatus::paused) return;
            self->m_player.pause();
            self->m_clock.setSourceTime(self->document().sourceTime(self->m_player.currentTime().seconds()));
        });
    });
}

// Relies on segments in ascending order. The 0.05 s margin lets repeated jumps move on: with
// starts 0, 4 and 9, a playhead at 4.0 goes to 0, one at 4.2 to 4.
void EditPlayback::jumpToPreviousCut() {
    const double t = m_clock.sourceTime();
    double target = 0;
    const auto& list = document().segments;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->start < t - 0.05) {
            target = it->start;
            break;
        }
    seek(target);
}

// Looks at segment ends, not starts; past the last one the target is the end of the recording,
// which seek() maps into the edit.
void EditPlayback::jumpToNextCut() {
    const double t = m_clock.sourceTime();
    double target = sourceDuration();
    for (const Segment& s : document().segments)
        if (s.end > t + 0.05) {
            target = s.end;
            break;
        }
    seek(target);
}

}  // namespace tessary
