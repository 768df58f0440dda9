#pragma once

#include "capture/RecorderError.h"
#include "document/CursorTrack.h"
#include "document/DocumentError.h"
#include "document/RecordingJournal.h"
#include "document/SourceInfo.h"
#include "layout/CameraLook.h"
#include "layout/CameraRegion.h"
#include "layout/Layout.h"
#include "layout/OutputSettings.h"
#include "platform/core/Geometry.h"
#include "platform/core/HandOffRing.h"
#include "platform/core/Result.h"
#include "platform/core/SerialQueue.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary {

class MovieWriter;
class RecordingSidecars;
class SourceWriter;

// Writes one recording: the composed canvas frames the capture engine hands over, the
// microphone and the sound the computer plays, into one MP4 movie; beside it, when asked, the
// raw screen and camera frames into two source movies (SourceWriter); and, frame by frame, the
// camera's place on the canvas, the pointer samples and clicks, and the live layout, which are
// appended to the recording's journal every couple of seconds while recording
// (RecordingSidecars, so a killed recording keeps them) and stored as sidecars in ".edits" when
// the recording finishes.
//
// Time: every time is a MediaTime of the capture clock (frames and sound carry times of one
// clock). The movie's time zero is the first recorded frame; paused stretches are removed from
// every time written (`pausedTotal`), and sidecar times are seconds of that movie time.
//
// Threads ("writer" is how a debugger names the queue "app.tessary.writer"):
//   caller of start()        sets up the movie writer, then waits for the state reset on queue
//   render thread            appendVideo(): copies the frame's values into a hand-off slot
//   audio threads            appendAudio() / appendSystemAudio(): copy the PCM into a slot,
//                            dropped at once while `recording` is false
//   studio model             pause(), resume(), finish(), cancel(): return at once
//   "writer"                 (`m_queue`) every step of writing, in the order requested; the
//                            completions of finish and cancel run here
//   movie writers' threads   encode and mux; their finish completions hop back onto the queue
// Nothing but the queue touches the writers, the collected tracks and the timing fields. A
// full hand-off ring drops the frame or buffer and counts it; no producer ever waits.
//
// When the cores are short: the source movies give way first (their encoders run at a lower
// priority, and while the recording's own movie has canvasBacklogForSources frames waiting
// their frames are dropped and counted apart, except each source movie's first, which opens
// it); the recording's own frames are dropped only when its queue is full; sound waits in
// queues sized in seconds and is not dropped.
class Recorder {
public:
    struct Configuration {
        QString url;  // the ".mp4" movie to write; it must not exist yet
        int width = 1080;
        int height = 1920;
        int fps = 30;
        OutputSettings::Codec codec = OutputSettings::Codec::h264;
        std::int64_t bitrate = 0;          // average video bits per second
        bool includesAudio = false;        // a microphone track
        bool includesSystemAudio = false;  // a system-sound track
        bool tracksCursor = false;
        bool showsCursor = false;       // copied into the pointer track
        bool recordsSources = false;    // the source movies and the sources description
        bool pointerInPicture = false;  // the screen's pictures hold the pointer (noted in the sources)
        std::optional<CameraLook> cameraLook;
    };

    // The raw pictures behind one composed frame (outside camera mode).
    struct Sources {
        Frame screen;  // null when there is none for this frame
        Frame camera;
        Layout layout;                // the live layout of this frame
        std::optional<Rect> content;  // captured content inside the screen frame, normalised
    };

    // A finished recording: the movie, complete, and the sidecars that could not be saved
    // beside it (each failure was logged when it happened). Without those sidecars the movie
    // opens as a plain movie: no pointer editing, no camera track, no re-composed sources.
    struct UnsavedSidecar {
        const char* suffix;  // ".camera.json", ".cursor.json" or ".sources.json"
        DocumentError error;
    };
    // The movie lasts as long as the take, from its first frame to its last frame or sound
    // buffer, whatever was dropped on the way: a dropped frame leaves the one before it on
    // screen. `framesKept` of the `framesExpected` at the recording's rate made it into the
    // movie; when more than a tenth are missing (the machine was too busy), lostFrames() says
    // so and the user is told.
    struct Finished {
        QString url;
        std::vector<UnsavedSidecar> unsavedSidecars;
        std::int64_t framesKept = 0;
        std::int64_t framesExpected = 0;

        bool lostFrames() const { return framesExpected > 0 && (framesExpected - framesKept) * 10 > framesExpected; }
    };

    using FinishCompletion = std::function<void(Result<Finished, RecorderError>)>;

    Recorder();
    // Finishes a recording still in progress and waits for every finish under way. Not on the
    // recorder's own queue (from a completion).
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates the movie (exclusively: an existing file is never replaced) and begins a
    // recording. Fails with the writer's error (e.g. the file exists), or cannotAddInput when
    // the video track is refused; then nothing has changed. A refused sound track is left out.
    Status<RecorderError> start(const Configuration& configuration);

    // One composed canvas frame at capture time `time`, with the camera panel's normalised
    // rectangle, the pointer sample, whether a click happened since the last recorded frame,
    // and the raw sources. Returns at once; the frame is shared, not copied, so do not draw
    // into it afterwards. Render thread.
    void appendVideo(const Frame& frame, MediaTime time, const std::optional<Rect>& cameraRect,
                     const std::optional<CursorSample>& cursor, bool click, const std::optional<Sources>& sources);
    // Sound from the microphone or the system-sound stream (the samples are copied). Dropped at
    // once while not recording. Audio threads.
    void appendAudio(const PcmView& pcm);
    void appendSystemAudio(const PcmView& pcm);

    void pause();
    void resume();
    // Ends the recording: `recording` is false at once, the rest runs on the queue. The
    // completion gets the finished movie (with any sidecar that failed to save), or noFrames,
    // notRecording or the writer's error; it runs on the queue.
    void finish(FinishCompletion completion);
    // Abandons the recording and deletes its movie and source movies. Completion on the queue.
    void cancel(std::function<void()> completion);

    // Read by the capture engine before it renders a frame to record. Any thread.
    bool recording() const;
    // Canvas frames handed over and not yet taken by the movie's encoder: those in the hand-off
    // (the one being written included) and those waiting in the movie's queue, as the last
    // frame written left it. How far the recording is behind. Any thread.
    int canvasFramesWaiting() const;

    // Called once per recording, on the writer queue, when the movie stops writing while
    // recording (a full disk, an I/O error): noticed at the next frame or sound buffer, so the
    // owner can stop the recording at once instead of filming into nothing until it finishes.
    // The movie keeps what was written up to its last complete fragment; finish() then
    // reports the writer's error. Any thread; applies from the next failure on.
    void setFailureHandler(std::function<void(const RecorderError&)> handler);

    // Frames the recording's own movie may have waiting for its encoder (0.4 s at 30 frames a
    // second, which a busy machine's moment of other work does not use up) before a frame of it
    // is dropped.
    static constexpr int canvasQueueFrames = 12;
    // Waiting frames of the recording's own movie (the newest one included) from which the
    // source movies give way: their frames are dropped, so the cores go to the recording's movie
    // until it has caught up. Half its queue: a key frame or a moment's wait for a core keeps one
    // or two frames waiting now and then, which took the source movies a twentieth of their
    // frames on an idle machine when they gave way at two; six waiting means the movie has been
    // behind for a fifth of a second.
    static constexpr int canvasBacklogForSources = canvasQueueFrames / 2;

    // Threads of the recording's own encoder at `fps` frames a second: one a core it may run
    // on, at most four. A recording runs up to three encoders at once (the canvas and both
    // sources), and an encoder left to its own choice takes 1.5 threads a core, each holding
    // whole pictures in flight; on a two-core machine that is nine threads fighting over two
    // cores. On two cores or fewer a single thread up to 30 frames a second: frame threads
    // cost CPU (a third more per frame, measured) that such a machine does not have, and one
    // thread keeps up with 30 frames; faster recordings take two.
    static int encoderThreads(int fps = 30);
    // Threads of each source movie's encoder: one per two cores, at most two. Their fastest
    // settings need few, and they give way to the recording's own movie (see SourceWriter).
    static int sourceEncoderThreads();

private:
    struct VideoJob {
        Frame frame;
        MediaTime time;
        std::optional<Rect> cameraRect;
        std::optional<CursorSample> cursor;
        bool click = false;
        std::optional<Sources> sources;
    };
    enum class SoundTrack { microphone, system };
    struct Finishing;

    void handOffSound(SoundTrack track, const PcmView& pcm);
    void writeVideo(VideoJob& job);
    void writeSound(SoundTrack track, const PcmBuffer& buffer);
    bool writerIsWriting();
    void checkpointSidecars(double seconds);
    // What was collected since the last checkpoint, for the journal; moves the marks on.
    struct JournalMarks {
        std::size_t cameraRegions = 0;
        std::size_t cursorSamples = 0;
        std::size_t clicks = 0;
        std::size_t sourceFrames = 0;
    };
    static RecordingJournal::Entries entriesSince(JournalMarks& marks, const std::vector<CameraRegion>& cameraRegions,
                                                  const std::optional<CursorTrack>& cursorTrack,
                                                  const std::optional<SourceInfo>& sourceInfo);
    void beginFinish(FinishCompletion completion);
    void endFinish(Finishing* finishing);

    SerialQueue m_queue{"app.tessary.writer"};

    // Touched on m_queue only.
    std::unique_ptr<MovieWriter> m_writer;
    QString m_url;
    int m_microphoneTrack = -1;  // sound track index in the movie, -1 without
    int m_systemTrack = -1;
    std::optional<MediaTime> m_startTime;
    MediaTime m_lastVideoTime = MediaTime::invalid();
    // Capture time of the newest frame that came while recording, written or dropped: where
    // the take's picture ends.
    MediaTime m_lastOfferedTime = MediaTime::invalid();
    std::int64_t m_framesAppended = 0;  // frames the movie writer took
    int m_fps = 30;
    std::vector<CameraRegion> m_cameraRegions;
    std::optional<CursorTrack> m_cursorTrack;
    std::unique_ptr<SourceWriter> m_screenWriter;
    std::unique_ptr<SourceWriter> m_cameraWriter;
    std::optional<SourceInfo> m_sourceInfo;
    std::unique_ptr<RecordingSidecars> m_sidecars;
    double m_lastCheckpoint = 0;  // movie seconds of the last sidecar checkpoint
    JournalMarks m_journalled;    // what the checkpoints handed over so far
    bool m_paused = false;
    bool m_resuming = false;
    MediaTime m_pausedTotal = MediaTime::zero();
    MediaTime m_frameInterval{1, 30};
    MediaTime m_lastAudioEnd = MediaTime::invalid();
    MediaTime m_lastSystemEnd = MediaTime::invalid();
    bool m_writerFailureLogged = false;
    std::function<void(const RecorderError&)> m_failureHandler;

    mutable std::mutex m_flagLock;  // guards m_recording only
    bool m_recording = false;

    // Hand-offs to the queue; each has its own lock. Drops are counted for the finish log.
    HandOffRing<VideoJob> m_videoJobs{16};
    HandOffRing<PcmBuffer> m_microphoneJobs{128};
    HandOffRing<PcmBuffer> m_systemJobs{128};
    std::atomic<std::int64_t> m_droppedFrames{0};
    std::atomic<std::int64_t> m_handOffDrops{0};  // of those, the frames the hand-off ring had no room for
    // Raw screen or camera frames that missed their source movie (given way, or no room).
    std::atomic<std::int64_t> m_droppedSourceFrames{0};
    // Of those, the frames dropped because the recording's own movie was behind (queue only);
    // the rest found their source movie's queue full.
    std::int64_t m_sourceFramesGivenWay = 0;
    std::atomic<std::int64_t> m_droppedSound{0};
    std::atomic<int> m_movieFramesWaiting{0};  // the movie's queue after the last frame written
    // Capture time of the newest frame dropped at the hand-off (render thread; read on the queue
    // at finish).
    std::mutex m_handOffDropLock;  // guards m_lastHandOffDrop only
    MediaTime m_lastHandOffDrop = MediaTime::invalid();

    // Finishes waiting for their movie writers; the destructor waits for them.
    std::mutex m_finishingLock;  // guards m_finishing
    std::condition_variable m_finishingDone;
    int m_finishing = 0;
};

}  // namespace tessary
