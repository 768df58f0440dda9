#pragma once

#include "document/Composition.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "render/FrameFunction.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tessary {

class FrameAhead;
class SoundFeeder;
class SoundClockShare;
struct AheadFrame;

enum class PlaybackStatus {
    paused = 1,
    waitingToPlay,  // asked to play, waiting for the first picture and sound
    playing,
};

enum class SeekTolerance {
    exact = 1,  // the picture at exactly the asked time
    frame,      // the picture on the frame-rate grid at or before it (the time snaps to it)
};

// Plays an edit's composition: pictures through a frame function, sound through the offline
// mixer into SoundOutput, whose played-sample clock is the master clock that pictures follow.
//
// Threads: the player lives on the GUI thread, where every call is made and every signal and
// completion is delivered. "player.video" decodes the video tracks and renders a few frames
// ahead (FrameAhead); "player.sound" mixes and feeds the sound (SoundFeeder). A frame is shown on
// the GUI thread when the sound clock reaches its time; while playing, a frame whose successor is
// already due is dropped, and frames the sound would pass while they render are not rendered at
// all (both counted in droppedFrames()), so the picture keeps up with the sound; while paused or
// seeking, none is. Pausing rests at the time last heard and shows the frame of that time.
//
//   EditPlayer player;
//   if (auto st = player.replaceComposition(edit.composition, edit.audioMix, edit.renderSize,
//                                           edit.frameRate, function); !st) report(st.error());
//   player.seek(MediaTime::fromSeconds(2.5, 6000), SeekTolerance::exact, [](bool finished) { ... });
//   player.play();
class EditPlayer : public QObject {
    Q_OBJECT
public:
    explicit EditPlayer(QObject* parent = nullptr);
    ~EditPlayer() override;

    // Puts a new composition in place, keeping the time, the play state and any pending seek;
    // the shown frame is rendered again from it. Every source file is opened first: when one
    // cannot be read, nothing changes (the previous composition goes on playing), the error is
    // returned and `failed` emitted. A null frame function shows the recorded picture (track 1).
    Status<MediaError> replaceComposition(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
                                          Size renderSize, double frameRate, std::shared_ptr<FrameFunction> frameFunction);
    // Swaps the frame function alone and renders the shown frame again with it.
    void setFrameFunction(std::shared_ptr<FrameFunction> frameFunction);
    // The composition in place (null before the first).
    std::shared_ptr<const Composition> composition() const { return m_composition; }
    // Drops the composition: nothing is shown or heard until the next one.
    void clear();

    void play();
    void pause();
    // Playback speed while playing (pitch kept); a rate of 0 pauses. Non-finite or negative
    // rates are ignored.
    void setRate(double rate);
    double rate() const { return m_rate; }
    PlaybackStatus status() const { return m_status; }

    // Moves to `time` (clamped to the composition). `completion(true)` runs on the GUI thread once
    // the frame at the new time is shown; a seek superseded by a newer one, or by clear(),
    // completes with false at that moment. Each completion runs exactly once.
    void seek(MediaTime time, SeekTolerance tolerance, std::function<void(bool finished)> completion = {});

    // The player's time: the sound clock while playing, the target of a pending seek, else the
    // time of the shown frame.
    MediaTime currentTime() const;
    MediaTime duration() const;
    // The frame on screen and the output time it belongs to (null before the first).
    Frame currentFrame() const { return m_shownFrame; }
    MediaTime currentFrameTime() const { return m_shownTime; }
    // Frames dropped for being late since the composition was put in place: rendered and found
    // late, or never rendered because the sound had passed them.
    long long droppedFrames() const;
    long long shownFrames() const { return m_shown; }

signals:
    void statusChanged();
    // The periodic time callback: 20 times a second while playing, and after a seek completes or
    // playback stops.
    void periodicTime(double seconds);
    void frameChanged();
    void failed(QString message);

private:
    void restartPictures();
    void tick();
    void show(const AheadFrame& frame);
    void setStatus(PlaybackStatus status);
    void startSound();
    void completeSeek(bool finished);
    MediaTime clockTime() const;

    std::shared_ptr<const Composition> m_composition;
    std::optional<AudioMix> m_mix;
    std::shared_ptr<FrameFunction> m_frameFunction;
    Size m_renderSize;
    double m_frameRate = 30;

    std::shared_ptr<SoundClockShare> m_clock;
    std::unique_ptr<FrameAhead> m_pictures;
    std::unique_ptr<SoundFeeder> m_sound;
    QTimer* m_ticker = nullptr;
    QTimer* m_periodic = nullptr;

    std::uint64_t m_generation = 0;
    PlaybackStatus m_status = PlaybackStatus::paused;
    bool m_wantsPlay = false;     // play() was asked and not paused since
    bool m_soundStarted = false;  // the sound was started for this generation
    double m_rate = 1;
    MediaTime m_time = MediaTime::zero(Composition::timescale);  // time when not playing
    // The picture clock: a steady clock pulled towards the sound clock (see clockTime()).
    mutable bool m_smoothValid = false;
    mutable double m_smoothTime = 0;
    mutable std::chrono::steady_clock::time_point m_smoothAt;
    std::optional<MediaTime> m_seekTarget;
    std::function<void(bool)> m_seekCompletion;
    bool m_awaitingFirst = false;  // the frame at m_time of this generation is not shown yet
    Frame m_shownFrame;
    MediaTime m_shownTime = MediaTime::invalid();
    std::atomic<bool> m_tickPosted{false};  // a wake-up from the video thread is queued
    long long m_dropped = 0;
    long long m_skippedBefore = 0;  // frames the picture side had skipped when the composition came
    long long m_shown = 0;
};

}  // namespace tessary
