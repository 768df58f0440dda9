#pragma once

#include "editor/PlaybackClock.h"
#include "render/EditPlayer.h"
#include "render/OpenedRecording.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class EditHistory;
class ScrubAudio;
class Uuid;

// Playback and the playhead of an open edit: the player, the playhead clock it moves while
// playing, seeks and scrubs, the hover preview with its scrub sound, the transition preview and
// the jumps between cuts. Times are source seconds; the player runs on the committed edit's
// output timeline.
//
// Threads: GUI thread; the player's own threads report back to it by queued calls. The edit and
// the recording are read from their owners (EditorModel), which outlive this.
class EditPlayback : public QObject {
    Q_OBJECT

public:
    EditPlayback(const EditHistory& history, const std::shared_ptr<const OpenedRecording>& recording,
                 QObject* parent = nullptr);
    ~EditPlayback() override;

    EditPlayer& player() { return m_player; }
    const EditPlayer& player() const { return m_player; }
    PlaybackClock& clock() { return m_clock; }
    const PlaybackClock& clock() const { return m_clock; }
    bool isPlaying() const { return m_isPlaying; }
    int seeksInFlight() const { return m_seeksInFlight; }
    bool isPeeking() const { return m_peeking; }
    bool isPreviewingTransition() const { return m_transitionPreview != nullptr; }
    // The periodic playhead observer is installed (from observe() until close()).
    bool hasTimeObserver() const { return bool(m_timeObserver); }

    // Starts moving the playhead with the player's periodic time.
    void observe();
    // Pauses, drops the observer, the previews and the scrub sound, and empties the player.
    void close();
    // The scrub sound reads the heard sound afresh (it changed).
    void resetScrubSound();

    void togglePlay();
    // Exact seek; `done` runs when the player shows the frame.
    void seek(double sourceSeconds, std::function<void()> done = {});
    // Follows the pointer: the playhead at once, the picture to the nearest frame.
    void scrub(double sourceSeconds);
    // The hover preview: the picture and the sound at `sourceSeconds`, the playhead stays.
    void peek(double sourceSeconds);
    void endPeek();
    double livePlayheadTime() const;
    // Plays the transition with 0.6 s around it, then pauses; a newer preview or a pause by
    // hand takes the player back.
    void previewTransition(const Uuid& id);
    void jumpToPreviousCut();
    void jumpToNextCut();

    // The sound the waveform and the scrubber hear: the isolated voice when it is on and ready.
    static QString heardPath(const EditDocument& document, const QString& moviePath);

signals:
    void isPlayingChanged();

private:
    const EditDocument& document() const;
    double sourceDuration() const { return m_recording->duration().value_or(0.0); }
    void onPeriodicTime(double outputSeconds);
    void stopTransitionPreview();

    const EditHistory& m_history;
    const std::shared_ptr<const OpenedRecording>& m_recording;
    EditPlayer m_player;
    PlaybackClock m_clock;
    bool m_isPlaying = false;
    int m_seeksInFlight = 0;
    bool m_peeking = false;
    std::unique_ptr<ScrubAudio> m_scrubAudio;
    std::shared_ptr<bool> m_transitionPreview;  // the running preview's cancel flag
    std::optional<QMetaObject::Connection> m_timeObserver;
};

}  // namespace tessary
