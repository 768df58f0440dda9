/*
 * Runs playback of a composition on the GUI thread by matching two producers, a queue of frames
 * rendered ahead and a sound feeder, against one shared sound clock. Each restart raises a
 * generation number that is handed to both, so clock reports from before it are ignored. The first
 * frame of a generation is shown whatever its time, ends a pending seek and lets the sound start;
 * status turns to playing once the sound clock runs. From then on a tick shows frames as the clock
 * reaches them and detects the end.
 */
#include "render/EditPlayer.h"

#include "platform/media/MovieInfo.h"
#include "render/FrameAhead.h"
#include "render/RenderLog.h"
#include "render/SoundFeeder.h"
#include "render/TrackDecoder.h"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
constexpr int renderedAhead = 4;  // frames rendered ahead of the playhead
constexpr int tickMs = 4;         // how often due frames are looked for
constexpr int periodicMs = 50;    // the periodic time callback: 20 Hz
// The sound clock is extrapolated between its reports for at most this long, so a stalled
// sound thread holds the pictures instead of letting them run away.
constexpr double maxExtrapolation = 0.1;
constexpr double clockSlew = 0.25;      // seconds over which the picture clock follows the sound's
constexpr double maxClockError = 0.08;  // beyond this the picture clock jumps to the sound's

// Invalid and negative times both become zero, so callers may pass times that were never set.
MediaTime clamp(MediaTime t, MediaTime duration) {
    if (!t.isValid() || t < MediaTime::zero()) return MediaTime::zero(Composition::timescale);
    return t > duration ? duration : t;
}

// Every source the composition refers to opens and holds the track it names.
Status<MediaError> checkSources(const Composition& composition) {
    // Keyed by path and track id, so many tracks cut from one source cost one probe, while two
    // tracks of one file are each checked.
    QSet<QString> checked;
    for (const CompositionTrack& track : composition.tracks()) {
        if (track.pieces.empty()) continue;
        const QString key = track.source.path + QLatin1Char('#') + QString::number(track.source.trackId);
        if (checked.contains(key)) continue;
        checked.insert(key);
        auto info = MovieInfo::probe(track.source.path);
        if (!info) return info.error();
        if (!info->track(track.source.trackId))
            return MediaError{track.kind == MediaKind::video ? MediaError::Code::noVideoTrack : MediaError::Code::noAudioTrack,
                              track.source.path, QStringLiteral("track %1 is missing").arg(track.source.trackId)};
    }
    return {};
}
}  // namespace

EditPlayer::EditPlayer(QObject* parent) : QObject(parent), m_clock(std::make_shared<SoundClockShare>()) {
    m_pictures = std::make_unique<FrameAhead>(
        renderedAhead,
        [this] {
            // One wake-up waits at a time: frames rendered meanwhile are found by that tick.
            if (!m_tickPosted.exchange(true))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before tick() runs: a frame that becomes ready during the tick
                        // can then post a new wake-up instead of being missed.
                        m_tickPosted = false;
                        tick();
                    },
                    Qt::QueuedConnection);
        },
        [this](const MediaError& error) {
            // The text is taken here and captured by value, since the reference to the error need
            // not outlive this call, while the signal is emitted later from the GUI event loop.
            const QString message = error.message();
            QMetaObject::invokeMethod(
                this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
        },
        [clock = m_clock](std::uint64_t generation) -> std::optional<Playhead> {
            // Works from its own shared pointer to the clock and touches no player member, so it
            // needs no lock on the player. With 2.0 s heard 0.04 s ago at rate 1.5 the playhead is
            // 2.06 s.
            const SoundClock c = clock->read();
            if (c.generation != generation || !c.running) return std::nullopt;
            const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.at).count();
            return Playhead{c.heard.seconds() + std::clamp(since, 0.0, maxExtrapolation) * c.rate, c.rate};
        });
    m_sound = std::make_unique<SoundFeeder>(m_clock);
    m_ticker = new QTimer(this);
    m_ticker->setTimerType(Qt::PreciseTimer);
    m_ticker->setInterval(tickMs);
    connect(m_ticker, &QTimer::timeout, this, [this] { tick(); });
    m_periodic = new QTimer(this);
    m_periodic->setInterval(periodicMs);
    connect(m_periodic, &QTimer::timeout, this, [this] { emit periodicTime(currentTime().seconds()); });
}

EditPlayer::~EditPlayer() {
    m_ticker->stop();
    // The picture side goes first: its callbacks use this object and m_tickPosted, which is
    // declared later and would otherwise be destroyed before it.
    m_pictures.reset();
    m_sound.reset();
    if (m_seekCompletion) std::exchange(m_seekCompletion, {})(false);
}

Status<MediaError> EditPlayer::replaceComposition(std::shared_ptr<const Composition> composition,
                                                  std::optional<AudioMix> mix, Size renderSize, double frameRate,
                                                  std::shared_ptr<FrameFunction> frameFunction) {
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // rates.
    if (!composition || !(frameRate > 0) || !std::isfinite(frameRate)) {
        const MediaError error{MediaError::Code::invalidSettings, {}, QStringLiteral("no composition or frame rate")};
        emit failed(error.message());
        return error;
    }
    if (auto st = checkSources(*composition); !st) {
        qCWarning(logRender) << "player keeps its composition; the new one cannot be read:" << st.error().path
                             << st.error().detail;
        emit failed(st.error().message());
        return st;
    }
    // Read before restartPictures() raises the generation; after that clockTime() no longer
    // accepts the running clock and would return the old m_time.
    if (m_status == PlaybackStatus::playing) m_time = clockTime();
    m_composition = std::move(composition);
    m_mix = std::move(mix);
    m_renderSize = renderSize;
    m_frameRate = frameRate;
    m_frameFunction = frameFunction ? std::move(frameFunction) : std::make_shared<RecordedPictureFunction>();
    m_time = clamp(m_time, duration());
    // A pending seek survives the swap with its completion, but a shorter composition may end
    // before its target. The first frame of the new generation then completes it.
    if (m_seekTarget) m_seekTarget = clamp(*m_seekTarget, duration());
    m_dropped = 0;
    // The skip count of the picture side runs on across compositions, so its present value becomes
    // the zero point for droppedFrames().
    m_skippedBefore = m_pictures->skipped();
    m_sound->setMix(m_composition, m_mix);
    restartPictures();
    return {};
}

void EditPlayer::setFrameFunction(std::shared_ptr<FrameFunction> frameFunction) {
    m_frameFunction = frameFunction ? std::move(frameFunction) : std::make_shared<RecordedPictureFunction>();
    if (!m_composition) return;
    if (m_status == PlaybackStatus::playing) m_time = clockTime();
    restartPictures();
}

void EditPlayer::clear() {
    m_composition.reset();
    m_mix.reset();
    m_wantsPlay = false;
    // Raised without restartPictures(), because there is nothing to wait for: the sound and the
    // pictures are stopped under the new number and m_awaitingFirst stays false.
    ++m_generation;
    m_sound->stop(m_generation);
    m_sound->setMix(nullptr, std::nullopt);
    m_pictures->restart({}, MediaTime::zero(), m_generation);
    m_ticker->stop();
    m_periodic->stop();
    m_seekTarget.reset();
    m_awaitingFirst = false;
    m_time = MediaTime::zero(Composition::timescale);
    m_shownFrame = Frame();
    m_shownTime = MediaTime::invalid();
    setStatus(PlaybackStatus::paused);
    // Called once the time, target and frame are reset, so a completion that queries the player or
    // seeks again finds it already empty.
    completeSeek(false);
    emit frameChanged();
}

void EditPlayer::restartPictures() {
    // Everything below depends on the new number: the old clock reports stop counting, and the
    // sound stays silent until tick() has shown the first frame of this generation.
    ++m_generation;
    m_awaitingFirst = true;
    m_soundStarted = false;
    m_sound->stop(m_generation);
    if (m_wantsPlay) setStatus(PlaybackStatus::waitingToPlay);
    m_pictures->restart({m_composition, m_frameFunction, m_renderSize, m_frameRate}, m_seekTarget.value_or(m_time),
                        m_generation);
    m_ticker->start();
}

void EditPlayer::play() {
    if (!m_composition || m_wantsPlay) return;
    if (m_time >= duration()) return;  // at the end: the caller seeks first
    m_wantsPlay = true;
    setStatus(PlaybackStatus::waitingToPlay);
    // With the first frame still on its way, tick() starts the sound when it arrives; otherwise
    // the picture is already there and nothing else would start it.
    if (!m_awaitingFirst) startSound();
    m_ticker->start();
    m_periodic->start();
}

void EditPlayer::pause() {
    if (!m_wantsPlay) return;
    const bool wasPlaying = m_status == PlaybackStatus::playing;
    if (wasPlaying) {
        // This tick may itself reach the end and stop the sound; clockTime() then returns m_time,
        // which is the duration, so the next line stays correct.
        tick();                // a frame that is due is shown first
        m_time = clockTime();  // where the sound was heard
    }
    m_wantsPlay = false;
    m_soundStarted = false;
    m_sound->stop(m_generation);
    m_periodic->stop();
    setStatus(PlaybackStatus::paused);
    // The picture rests with the sound: when the frame on screen is not the one of that time
    // (it came late), the one of that time is rendered and shown.
    const auto index = [this](MediaTime t) { return std::floor(t.seconds() * m_frameRate + frameTimeSlack); };
    // Compares frame numbers, not times: at 30 fps a frame shown for 1.0 s still covers a pause at
    // 1.02 s, but not one at 1.05 s. m_wantsPlay is already false, so the restart leaves the
    // status paused.
    if (wasPlaying && !m_awaitingFirst && (!m_shownTime.isValid() || index(m_shownTime) != index(m_time))) restartPictures();
    emit periodicTime(currentTime().seconds());
}

void EditPlayer::setRate(double rate) {
    if (!std::isfinite(rate) || rate < 0) return;
    if (rate == 0) {
        pause();
        return;
    }
    if (rate == m_rate) return;
    // startSound() starts from m_time, so the position reached at the old rate must be stored
    // before the new rate applies.
    if (m_status == PlaybackStatus::playing) m_time = clockTime();
    m_rate = rate;
    // If the sound has not started yet, storing the rate is enough: startSound() passes it on
    // later.
    if (m_soundStarted) {
        setStatus(PlaybackStatus::waitingToPlay);
        startSound();
    }
}

void EditPlayer::seek(MediaTime time, SeekTolerance tolerance, std::function<void(bool)> completion) {
    // A seek still pending is superseded: it completes now, unfinished.
    std::function<void(bool)> previous = std::exchange(m_seekCompletion, std::move(completion));
    if (!m_composition) {
        if (previous) previous(false);
        completeSeek(false);
        return;
    }
    MediaTime target = clamp(time, duration());
    if (tolerance == SeekTolerance::frame) {
        const auto fps = std::int32_t(std::lround(m_frameRate));
        // At 30 fps a target of 2.51 s gives 75.3, hence frame 75 and 2.5 s. The small addend
        // keeps a time already on the grid from falling one frame back through floating-point
        // error.
        target = MediaTime{std::int64_t(std::floor(target.seconds() * fps + 1e-6)), fps};
    }
    m_seekTarget = target;
    m_time = target;
    restartPictures();
    // Called last, when the new target and generation are in place, so a completion that calls the
    // player again does not see a half-made seek.
    if (previous) previous(false);
}

void EditPlayer::completeSeek(bool finished) {
    // The member is emptied before the call, so the completion may start another seek without its
    // own callback being overwritten or run twice.
    if (auto completion = std::exchange(m_seekCompletion, {})) completion(finished);
}

MediaTime EditPlayer::duration() const {
    return m_composition ? m_composition->duration() : MediaTime::zero(Composition::timescale);
}

MediaTime EditPlayer::clockTime() const {
    const SoundClock c = m_clock->read();
    // Until the sound of this generation is running, the resting time stands in for the clock.
    if (c.generation != m_generation || !c.running || !m_soundStarted) return m_time;
    const auto now = std::chrono::steady_clock::now();
    const double since = std::min(maxExtrapolation, std::chrono::duration<double>(now - c.at).count());
    const double sound = (c.heard + MediaTime::fromSeconds(std::max(0.0, since) * c.rate, 48000)).seconds();
    // The sound server reports what was heard in steps; pictures follow a steady clock that is
    // pulled towards those reports over a quarter of a second, and jumps to them only when it is
    // more than a few frames off. A step in the reports then never makes a frame late.
    double t = sound;
    if (m_smoothValid) {
        const double dt = std::chrono::duration<double>(now - m_smoothAt).count();
        const double predicted = m_smoothTime + dt * c.rate;
        const double error = sound - predicted;
        // The correction grows with the time since the last reading: 0.005 s after it, an error of
        // 0.02 s is corrected by 0.005 / 0.25 of itself, or 0.0004 s.
        t = std::abs(error) > maxClockError ? sound : predicted + error * std::min(1.0, dt / clockSlew);
        // This also bounds the jump above: when the sound is far behind, the clock holds still
        // instead of going back.
        t = std::max(t, m_smoothTime);  // never back
    }
    m_smoothValid = true;
    m_smoothTime = t;
    m_smoothAt = now;
    return clamp(MediaTime::fromSeconds(t, 48000), duration());
}

MediaTime EditPlayer::currentTime() const {
    if (m_seekTarget) return *m_seekTarget;
    if (m_status == PlaybackStatus::playing) return clockTime();
    return m_time;
}

void EditPlayer::startSound() {
    m_soundStarted = true;
    // Drops the previous smoothing, so the first reading takes the sound's time as it is;
    // otherwise the never-back rule would hold the clock at the old position after a backward
    // seek.
    m_smoothValid = false;
    m_sound->start(m_time, m_rate, m_generation);
}

void EditPlayer::setStatus(PlaybackStatus status) {
    if (m_status == status) return;
    m_status = status;
    emit statusChanged();
}

void EditPlayer::tick() {
    if (!m_composition) return;
    for (;;) {
        std::optional<AheadFrame> f = m_pictures->front();
        if (!f) break;
        if (m_awaitingFirst) {
            if (!f->first) {
                m_pictures->pop();  // cannot happen: the restart's own frame comes first
                continue;
            }
            m_pictures->pop();
            // Cleared before show() emits: a slot that calls play() then starts the sound itself,
            // and the m_soundStarted test below prevents a second start.
            m_awaitingFirst = false;
            show(*f);
            if (m_seekTarget) {
                m_time = *m_seekTarget;
                // Reset before the completion runs, so currentTime() reports m_time there and a
                // new seek made by the completion keeps its own target.
                m_seekTarget.reset();
                completeSeek(true);
                emit periodicTime(m_time.seconds());
            }
            if (m_wantsPlay && !m_soundStarted) startSound();
            continue;
        }
        // While paused or waiting for the sound, further frames stay queued for when playback
        // begins.
        if (m_status != PlaybackStatus::playing) break;
        const MediaTime now = clockTime();
        if (f->time > now) break;
        m_pictures->pop();
        // A frame whose successor is already due is late: dropped, never shown.
        std::optional<AheadFrame> next = m_pictures->front();
        // With frames at 1.000 and 1.033 s and the clock at 1.040 s, the first is dropped and the
        // loop goes on to show the second.
        if (next && next->time <= now) {
            ++m_dropped;
            continue;
        }
        show(*f);
    }
    if (m_status == PlaybackStatus::waitingToPlay && m_soundStarted) {
        const SoundClock c = m_clock->read();
        // The generation test keeps a report left over from an earlier start from turning the
        // status to playing too soon.
        if (c.generation == m_generation && c.running) setStatus(PlaybackStatus::playing);
    }
    if (m_status == PlaybackStatus::playing && clockTime() >= duration()) {
        // Set to exactly the duration, which makes play() refuse until a seek moves the time back.
        m_time = duration();
        m_wantsPlay = false;
        m_soundStarted = false;
        m_sound->stop(m_generation);
        m_periodic->stop();
        setStatus(PlaybackStatus::paused);
        emit periodicTime(m_time.seconds());
    }
    // A paused player keeps ticking while a first frame is due, since a seek or a new composition
    // must still be shown.
    if (!m_wantsPlay && !m_awaitingFirst) m_ticker->stop();
}

void EditPlayer::show(const AheadFrame& frame) {
    m_shownFrame = frame.frame;
    m_shownTime = frame.time;
    ++m_shown;
    emit frameChanged();
}

// Adds frames dropped in tick() to those skipped unrendered since the composition came: 2 dropped,
// with skips up from 5 to 7, gives 4.
long long EditPlayer::droppedFrames() const { return m_dropped + m_pictures->skipped() - m_skippedBefore; }

}  // namespace tessary

#include "moc_EditPlayer.cpp"
