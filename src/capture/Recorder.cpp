#include "capture/Recorder.h"

#include "capture/CaptureLog.h"
#include "capture/RecordingSidecars.h"
#include "capture/SourceWriter.h"
#include "document/CameraTrackStore.h"
#include "document/SidecarFile.h"
#include "platform/files/Files.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/RewriteTempFile.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace tessary {

namespace {

constexpr int microphoneRate = 48000, microphoneChannels = 1, microphoneBitrate = 128000;
constexpr int systemRate = 48000, systemChannels = 2, systemBitrate = 192000;
// Movie seconds between two saves of the sidecars while recording: what a killed recording
// can lose of them.
constexpr double sidecarCheckpointSeconds = 2;

// Source movie bit rates of a hardware encoder: the screen and the camera, below and above 30
// frames a second, half as much again as the usual 16 and 8 Mbit/s (24 and 12 above 30 frames
// a second), as the fastest settings need for as sharp a picture.
int screenBitrate(int fps) { return fps < 31 ? 24'000'000 : 36'000'000; }
int cameraBitrate(int fps) { return fps < 31 ? 12'000'000 : 18'000'000; }
// The software encoder's constant quantizers instead: without rate control, which looks at
// every picture at a lower resolution first, x264's fastest settings cost far less per frame,
// and the size follows the picture. Measured against the bit rates above (bench_encoder_choice,
// pinned to two cores): text on a screen at 12 takes 45 % less CPU at a PSNR 1.1 dB lower in
// 30 % fewer bytes; a camera's shading and noise at 20 takes 20-30 % less CPU at a PSNR 0.4 dB
// higher in 30 % more bytes.
constexpr int kScreenQuantizer = 12;
constexpr int kCameraQuantizer = 20;

// Sound buffers waiting for the recording's movie, over both tracks (several seconds: sound is
// never what gives way).
constexpr int kSoundQueueBuffers = 1024;

int usableCores() {
    int cores = int(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
    return std::max(1, cores);
}

MovieWriterSettings movieSettings(const Recorder::Configuration& c, bool withSound) {
    MovieWriterSettings s;
    s.path = c.url;
    s.fileType = MovieFileType::mp4;
    VideoSettings video;
    video.codec = c.codec == OutputSettings::Codec::hevc ? VideoCodec::hevc : VideoCodec::h264;
    video.width = c.width;
    video.height = c.height;
    video.fps = c.fps;
    video.bitrate = c.bitrate;
    video.maxKeyFrameInterval = 2 * c.fps;
    video.colorTags = true;
    video.encoderThreads = Recorder::encoderThreads(c.fps);
    s.video = video;
    if (withSound) {
        if (c.includesAudio) s.audio.push_back({AudioCodec::aac, microphoneRate, microphoneChannels, microphoneBitrate});
        if (c.includesSystemAudio) s.audio.push_back({AudioCodec::aac, systemRate, systemChannels, systemBitrate});
    }
    s.realTime = true;
    s.crashSafe = true;  // a killed process leaves a playable movie
    s.optimizeForNetworkUse = true;
    s.videoQueueCapacity = Recorder::canvasQueueFrames;
    // Converted on the recorder's queue: the movie's thread only encodes, and a waiting canvas
    // holds its 4:2:0 picture, not its BGRA one, whose buffer goes back to the compositor.
    s.convertsOnAppend = true;
    s.audioQueueCapacity = kSoundQueueBuffers;
    return s;
}

bool isTrackRefusal(const MediaError& e) {
    return e.code == MediaError::Code::encoderUnavailable || e.code == MediaError::Code::invalidSettings;
}

}  // namespace

// One finish waiting for its three movies. Owned by the chain of completions: the last of them
// to arrive hands it back to the queue, where endFinish() takes ownership again.
struct Recorder::Finishing {
    std::unique_ptr<MovieWriter> writer;
    QString url;
    std::vector<CameraRegion> cameraRegions;
    std::optional<CursorTrack> cursorTrack;
    std::unique_ptr<SourceWriter> screenWriter;
    std::unique_ptr<SourceWriter> cameraWriter;
    std::optional<SourceInfo> sourceInfo;
    std::unique_ptr<RecordingSidecars> sidecars;
    JournalMarks journalled;
    std::int64_t framesKept = 0;
    std::int64_t framesExpected = 0;
    FinishCompletion completion;
    // Written by the completions before they count down; read on the queue after the last.
    bool screenCompleted = false;
    bool cameraCompleted = false;
    Status<MediaError> movieResult;
    std::atomic<int> pending{3};
};

Recorder::Recorder() = default;

int Recorder::encoderThreads(int fps) {
    const int cores = usableCores();
    if (cores <= 2) return fps > 31 ? cores : 1;
    return std::clamp(cores, 1, 4);
}

int Recorder::sourceEncoderThreads() { return std::clamp(usableCores() / 2, 1, 2); }

Recorder::~Recorder() {
    {
        std::lock_guard guard(m_flagLock);
        m_recording = false;
    }
    // A recording still in progress is finished rather than thrown away: what was recorded stays.
    m_queue.sync([this] {
        if (m_writer) beginFinish([](const Result<Finished, RecorderError>&) {});
    });
    std::unique_lock hold(m_finishingLock);
    m_finishingDone.wait(hold, [this] { return m_finishing == 0; });
}

void Recorder::setFailureHandler(std::function<void(const RecorderError&)> handler) {
    m_queue.sync([&] { m_failureHandler = std::move(handler); });
}

bool Recorder::recording() const {
    std::lock_guard guard(m_flagLock);
    return m_recording;
}

int Recorder::canvasFramesWaiting() const {
    return int(m_videoJobs.size()) + m_movieFramesWaiting.load(std::memory_order_relaxed);
}

Status<RecorderError> Recorder::start(const Configuration& asked) {
    // A name too long for its sidecars' names is shortened before anything is written, or the
    // recording would lose them (Finished::url tells the name used).
    Configuration configuration = asked;
    configuration.url = sidecar::fittingMoviePath(asked.url);
    if (configuration.url != asked.url)
        qCWarning(logCapture) << "the movie's name is too long for its sidecars; recording as" << configuration.url;
    // What an earlier finish, killed while rewriting, left in this folder.
    const QString folder = files::parentFolder(configuration.url);
    RewriteTempFile::removeLeftovers(folder);
    RecordingJournal::recoverLeftovers(folder);
    // The journal comes first: from the moment the movie exists, the library can tell that it
    // is being recorded.
    std::optional<RecordingJournal> journal;
    if (auto created = RecordingJournal::create(configuration.url)) journal.emplace(std::move(*created));
    else
        qCWarning(logCapture) << "recording without a journal; a killed recording keeps no sidecars:" << created.error().path
                              << created.error().detail;
    const bool wantsSound = configuration.includesAudio || configuration.includesSystemAudio;
    auto writer = std::make_unique<MovieWriter>(movieSettings(configuration, wantsSound));
    auto started = writer->start();
    bool withSound = wantsSound;
    if (!started && wantsSound && isTrackRefusal(started.error())) {
        // A refused sound track is left out; the picture is what must not be refused.
        qCWarning(logCapture) << "recording without sound tracks:" << started.error().detail;
        writer = std::make_unique<MovieWriter>(movieSettings(configuration, false));
        started = writer->start();
        withSound = false;
    }
    if (!started) {
        const MediaError& e = started.error();
        qCCritical(logCapture) << "recording could not start:" << e.message() << e.detail << e.path;
        if (journal) journal->remove();
        if (isTrackRefusal(e)) return RecorderError{RecorderError::Code::cannotAddInput, e};
        return RecorderError::fromWriter(e);
    }

    m_queue.sync([&] {
        m_writer = std::move(writer);
        m_url = configuration.url;
        m_microphoneTrack = withSound && configuration.includesAudio ? 0 : -1;
        m_systemTrack = withSound && configuration.includesSystemAudio ? (configuration.includesAudio ? 1 : 0) : -1;
        m_startTime.reset();
        m_lastVideoTime = MediaTime::invalid();
        m_lastOfferedTime = MediaTime::invalid();
        m_framesAppended = 0;
        m_fps = std::max(configuration.fps, 1);
        {
            std::lock_guard dropGuard(m_handOffDropLock);
            m_lastHandOffDrop = MediaTime::invalid();
        }
        m_paused = false;
        m_resuming = false;
        m_pausedTotal = MediaTime::zero();
        m_frameInterval = configuration.fps < 2 ? MediaTime{1, 1} : MediaTime{1, configuration.fps};
        m_lastAudioEnd = MediaTime::invalid();
        m_lastSystemEnd = MediaTime::invalid();
        m_writerFailureLogged = false;
        m_cameraRegions.clear();
        m_sidecars = std::make_unique<RecordingSidecars>(std::move(journal));
        m_lastCheckpoint = 0;
        m_journalled = {};
        m_cursorTrack.reset();
        if (configuration.tracksCursor) {
            m_cursorTrack.emplace();
            m_cursorTrack->showsCursor = configuration.showsCursor;
        }
        m_droppedFrames = 0;
        m_handOffDrops = 0;
        m_movieFramesWaiting = 0;
        m_droppedSound = 0;
        m_droppedSourceFrames = 0;
        m_sourceFramesGivenWay = 0;

        m_screenWriter.reset();
        m_cameraWriter.reset();
        m_sourceInfo.reset();
        if (configuration.recordsSources) {
            const int fps = configuration.fps;
            m_screenWriter = std::make_unique<SourceWriter>(files::sidecarPath(m_url, ".screen.mov"), screenBitrate(fps),
                                                            fps, sourceEncoderThreads(), kScreenQuantizer);
            m_cameraWriter = std::make_unique<SourceWriter>(files::sidecarPath(m_url, ".camera.mov"), cameraBitrate(fps),
                                                            fps, sourceEncoderThreads(), kCameraQuantizer);
            m_sourceInfo.emplace();
            if (configuration.cameraLook && !configuration.cameraLook->isNeutral())
                m_sourceInfo->look = configuration.cameraLook;
            m_sourceInfo->hasScreen = false;
            m_sourceInfo->hasCamera = false;
            m_sourceInfo->pointerInPicture = configuration.pointerInPicture;
        }
    });

    {
        std::lock_guard guard(m_flagLock);
        m_recording = true;
    }
    qCInfo(logCapture) << "recording started" << configuration.url << configuration.width << "x" << configuration.height
                       << "at" << configuration.fps << "fps," << configuration.bitrate << "bit/s, microphone"
                       << (m_microphoneTrack >= 0) << "system sound" << (m_systemTrack >= 0) << "pointer"
                       << configuration.tracksCursor << "sources" << configuration.recordsSources;
    return {};
}

void Recorder::appendVideo(const Frame& frame, MediaTime time, const std::optional<Rect>& cameraRect,
                           const std::optional<CursorSample>& cursor, bool click, const std::optional<Sources>& sources) {
    const bool handedOver = m_videoJobs.push(
        [&](VideoJob& job) {
            job.frame = frame;
            job.time = time;
            job.cameraRect = cameraRect;
            job.cursor = cursor;
            job.click = click;
            job.sources = sources;
        },
        [this] {
            m_queue.async([this] {
                VideoJob& job = m_videoJobs.front();
                writeVideo(job);
                job.frame = {};  // give pooled pictures back now, not when the slot is reused
                if (job.sources) {
                    job.sources->screen = {};
                    job.sources->camera = {};
                }
                m_videoJobs.pop();
            });
        });
    if (!handedOver) {
        ++m_droppedFrames;
        ++m_handOffDrops;
        std::lock_guard guard(m_handOffDropLock);
        m_lastHandOffDrop = time;
    }
}

void Recorder::appendAudio(const PcmView& pcm) { handOffSound(SoundTrack::microphone, pcm); }

void Recorder::appendSystemAudio(const PcmView& pcm) { handOffSound(SoundTrack::system, pcm); }

void Recorder::handOffSound(SoundTrack track, const PcmView& pcm) {
    if (!recording()) return;
    auto& ring = track == SoundTrack::microphone ? m_microphoneJobs : m_systemJobs;
    const bool handedOver = ring.push(
        [&](PcmBuffer& buffer) {
            buffer.format = pcm.format;
            buffer.frameCount = pcm.frameCount;
            buffer.time = pcm.time;
            const std::size_t bytes = std::size_t(pcm.frameCount) * std::size_t(pcm.format.bytesPerFrame());
            buffer.bytes.assign(pcm.data, pcm.data + (pcm.data ? bytes : 0));
        },
        [this, track, &ring] {
            m_queue.async([this, track, &ring] {
                writeSound(track, ring.front());
                ring.pop();
            });
        });
    if (!handedOver) ++m_droppedSound;
}

bool Recorder::writerIsWriting() {
    if (m_writer->status() == WriterStatus::writing) return true;
    if (!m_writerFailureLogged) {
        // Noticed here, at the first frame or buffer after the failure, and reported at finish.
        m_writerFailureLogged = true;
        const auto error = m_writer->error();
        qCCritical(logCapture) << "the recording movie stopped writing:"
                               << (error ? error->message() + " " + error->detail : QStringLiteral("no error"));
        if (m_failureHandler)
            m_failureHandler(RecorderError::fromWriter(error.value_or(MediaError{MediaError::Code::writingFailed, m_url, {}})));
    }
    return false;
}

void Recorder::writeVideo(VideoJob& job) {
    if (!m_writer || m_paused || !writerIsWriting()) return;
    const MediaTime t = job.time;
    if (!m_startTime) {
        m_writer->startSession(t);
        m_startTime = t;
    }
    if (m_resuming) {
        // The first frame after a pause follows the last one before it by one frame interval.
        if (m_lastVideoTime.isValid()) {
            const MediaTime gap = t - (m_lastVideoTime + m_frameInterval);
            if (gap >= m_pausedTotal) m_pausedTotal = gap;
        }
        m_resuming = false;
    }
    const MediaTime presentation = t - m_pausedTotal;
    if (!m_lastOfferedTime.isValid() || t > m_lastOfferedTime) m_lastOfferedTime = t;
    if (!m_writer->isReadyForMoreMediaData() || (m_lastVideoTime.isValid() && presentation <= m_lastVideoTime)) {
        ++m_droppedFrames;
        qCDebug(logCapture) << "recording frame dropped at" << (presentation - *m_startTime).seconds()
                            << "s: the movie's queue is full or the frame is not later than the last";
        return;
    }
    if (!m_writer->appendVideo(job.frame, presentation)) return;  // counted by the writer
    ++m_framesAppended;
    const int waiting = m_writer->queuedVideoFrames();
    m_movieFramesWaiting.store(waiting, std::memory_order_relaxed);
    m_lastVideoTime = presentation;
    const double seconds = (presentation - *m_startTime).seconds();

    if (job.cameraRect && (m_cameraRegions.empty() || m_cameraRegions.back().rect != *job.cameraRect))
        m_cameraRegions.push_back(CameraRegion{seconds, *job.cameraRect});

    if (m_cursorTrack) {
        if (job.cursor) m_cursorTrack->append(*job.cursor, seconds);
        if (job.click) m_cursorTrack->clicks.push_back(seconds);
    }

    if (job.sources && m_sourceInfo) {
        const Sources& r = *job.sources;
        // The recording's own movie comes first: while it is behind, the source movies give way,
        // but never with their first picture. A still screen sends few pictures, and on a busy
        // machine every one of a short take can come while the recording's movie is behind: the
        // take would end without its screen movie and no longer be a recording of the screen.
        const bool canvasBehind = waiting >= canvasBacklogForSources;
        const auto writeSource = [&](const Frame& frame, SourceWriter* writer) {
            if (!frame || !writer) return;
            if (canvasBehind && writer->hasPicture()) {
                ++m_droppedSourceFrames;
                ++m_sourceFramesGivenWay;
            } else if (!writer->append(frame, presentation, *m_startTime)) {
                ++m_droppedSourceFrames;
            }
        };
        writeSource(r.screen, m_screenWriter.get());
        writeSource(r.camera, m_cameraWriter.get());
        auto& frames = m_sourceInfo->frames;
        if (frames.empty() || !(frames.back().layout == r.layout) || frames.back().content != r.content)
            frames.push_back(SourceInfo::Frame{seconds, r.layout, r.content});
    }
    if (seconds - m_lastCheckpoint >= sidecarCheckpointSeconds) checkpointSidecars(seconds);
}

RecordingJournal::Entries Recorder::entriesSince(JournalMarks& marks, const std::vector<CameraRegion>& cameraRegions,
                                                 const std::optional<CursorTrack>& cursorTrack,
                                                 const std::optional<SourceInfo>& sourceInfo) {
    // The entries of `all` from `from` on.
    const auto tail = [](const auto& all, std::size_t from) {
        return std::decay_t<decltype(all)>(all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end());
    };
    RecordingJournal::Entries e;
    e.cameraRegions = tail(cameraRegions, marks.cameraRegions);
    marks.cameraRegions = cameraRegions.size();
    if (cursorTrack) {
        const CursorTrack& all = *cursorTrack;
        const std::size_t from = marks.cursorSamples;
        CursorTrack& t = e.cursorTrack.emplace();
        t.showsCursor = all.showsCursor;
        t.t = tail(all.t, from);
        t.x = tail(all.x, from);
        t.y = tail(all.y, from);
        t.s = tail(all.s, from);
        t.k = tail(all.k, from);
        t.v = tail(all.v, from);
        t.clicks = tail(all.clicks, marks.clicks);
        marks.cursorSamples = all.t.size();
        marks.clicks = all.clicks.size();
    }
    if (sourceInfo) {
        SourceInfo& i = e.sourceInfo.emplace();
        i.look = sourceInfo->look;
        i.hasScreen = sourceInfo->hasScreen;
        i.hasCamera = sourceInfo->hasCamera;
        i.pointerInPicture = sourceInfo->pointerInPicture;
        i.frames = tail(sourceInfo->frames, marks.sourceFrames);
        marks.sourceFrames = sourceInfo->frames.size();
    }
    return e;
}

void Recorder::checkpointSidecars(double seconds) {
    m_lastCheckpoint = seconds;
    RecordingJournal::Entries entries = entriesSince(m_journalled, m_cameraRegions, m_cursorTrack, m_sourceInfo);
    if (entries.sourceInfo) {
        // A source movie counts once it has been opened and is still being written.
        entries.sourceInfo->hasScreen = m_screenWriter && m_screenWriter->width() > 0 && !m_screenWriter->failed();
        entries.sourceInfo->hasCamera = m_cameraWriter && m_cameraWriter->width() > 0 && !m_cameraWriter->failed();
    }
    m_sidecars->checkpoint(std::move(entries));
}

void Recorder::writeSound(SoundTrack track, const PcmBuffer& buffer) {
    const int index = track == SoundTrack::microphone ? m_microphoneTrack : m_systemTrack;
    MediaTime& lastEnd = track == SoundTrack::microphone ? m_lastAudioEnd : m_lastSystemEnd;
    // Sound before the first frame, during a pause, or between resume and the next frame is
    // dropped: only that frame tells how much time the pause removed.
    if (!m_writer || index < 0 || !m_startTime || m_paused || m_resuming || !writerIsWriting()) return;
    if (!buffer.time.isValid() || buffer.time < *m_startTime) return;
    PcmView shifted = buffer.view();
    if (m_pausedTotal > MediaTime::zero()) shifted.time = buffer.time - m_pausedTotal;
    const MediaTime q = shifted.time;
    // After a pause, sound that would overlap sound already written is dropped.
    if (lastEnd.isValid() && m_pausedTotal > MediaTime::zero() && q < lastEnd) return;
    if (!m_writer->appendAudio(index, shifted)) return;  // counted by the writer
    lastEnd = buffer.format.sampleRate > 0 ? q + MediaTime{buffer.frameCount, buffer.format.sampleRate} : q;
}

void Recorder::pause() {
    m_queue.async([this] {
        if (!m_writer || !m_startTime) return;  // a pause before the first frame has no effect
        m_paused = true;
        m_resuming = false;
        qCDebug(logCapture) << "recording paused";
    });
}

void Recorder::resume() {
    m_queue.async([this] {
        if (!m_paused) return;
        m_paused = false;
        m_resuming = true;
        qCDebug(logCapture) << "recording resumed";
    });
}

void Recorder::finish(FinishCompletion completion) {
    {
        std::lock_guard guard(m_flagLock);
        m_recording = false;
    }
    m_queue.async([this, completion = std::move(completion)]() mutable { beginFinish(std::move(completion)); });
}

void Recorder::beginFinish(FinishCompletion completion) {
    if (!m_writer) {
        completion(RecorderError{RecorderError::Code::notRecording, {}});
        return;
    }
    auto f = std::make_unique<Finishing>();
    f->writer = std::move(m_writer);
    f->url = m_url;
    f->cameraRegions = std::move(m_cameraRegions);
    m_cameraRegions.clear();
    f->cursorTrack = std::exchange(m_cursorTrack, std::nullopt);
    f->screenWriter = std::move(m_screenWriter);
    f->cameraWriter = std::move(m_cameraWriter);
    f->sourceInfo = std::exchange(m_sourceInfo, std::nullopt);
    f->sidecars = std::move(m_sidecars);
    f->journalled = m_journalled;
    f->completion = std::move(completion);
    const std::optional<MediaTime> startTime = std::exchange(m_startTime, std::nullopt);
    const MediaTime lastVideoTime = m_lastVideoTime;
    m_microphoneTrack = -1;
    m_systemTrack = -1;

    // The take ends with its last frame or sound, whatever the writer could not take: frames
    // dropped at the end leave the last written picture on screen, and no sound that was
    // written is cut off.
    const auto extend = [](MediaTime& end, MediaTime t) {
        if (t.isValid() && (!end.isValid() || t > end)) end = t;
    };
    MediaTime lastFrame = lastVideoTime;  // the latest frame offered, written or not
    if (!m_paused) {
        MediaTime offered = m_lastOfferedTime;
        {
            std::lock_guard guard(m_handOffDropLock);
            if (m_lastHandOffDrop.isValid() && (!offered.isValid() || m_lastHandOffDrop > offered))
                offered = m_lastHandOffDrop;
        }
        if (offered.isValid()) extend(lastFrame, offered - m_pausedTotal);
    }
    MediaTime soundEnd;
    extend(soundEnd, m_lastAudioEnd);
    extend(soundEnd, m_lastSystemEnd);
    MediaTime takeEnd = lastFrame;
    extend(takeEnd, soundEnd);
    if (startTime && takeEnd.isValid()) {
        // One frame for each frame interval the take lasts: a frame's time is where its interval
        // starts, so the frames reach one interval past the last; the sound's is where it ends.
        double seconds = 0;
        if (lastFrame.isValid()) seconds = (lastFrame - *startTime).seconds() + 1.0 / m_fps;
        if (soundEnd.isValid()) seconds = std::max(seconds, (soundEnd - *startTime).seconds());
        f->framesKept = m_framesAppended;
        f->framesExpected = std::max<std::int64_t>(m_framesAppended, std::llround(seconds * m_fps));
    }

    const MovieWriterStats stats = f->writer->stats();
    qCInfo(logCapture) << "recording finishing:" << m_framesAppended << "of" << f->framesExpected << "frames kept, with"
                       << stats.videoEncoder << "," << (stats.droppedFrames + m_droppedFrames) << "frames,"
                       << m_droppedSourceFrames.load() << "source frames and" << (stats.droppedAudioBuffers + m_droppedSound)
                       << "sound buffers dropped;" << m_sourceFramesGivenWay
                       << "source frames gave way to the recording's own," << m_handOffDrops.load()
                       << "frames found the hand-off full";

    if (!startTime) {
        // Nothing was recorded: no movie, no source movies, no sidecars.
        if (f->screenWriter) f->screenWriter->cancel();
        if (f->cameraWriter) f->cameraWriter->cancel();
        f->writer->cancel();  // deletes the movie file it created
        if (f->sidecars) f->sidecars->removeJournal();
        qCInfo(logCapture) << "recording had no frame; removed" << f->url;
        f->completion(RecorderError{RecorderError::Code::noFrames, {}});
        return;
    }

    if (takeEnd.isValid()) f->writer->endSession(takeEnd);
    {
        std::lock_guard guard(m_finishingLock);
        ++m_finishing;
    }
    Finishing* raw = f.release();
    const auto arrive = [this, raw] {
        if (raw->pending.fetch_sub(1) == 1) m_queue.async([this, raw] { endFinish(raw); });
    };
    if (raw->screenWriter)
        raw->screenWriter->finish(takeEnd, [raw, arrive](bool completed) {
            raw->screenCompleted = completed;
            arrive();
        });
    else arrive();
    if (raw->cameraWriter)
        raw->cameraWriter->finish(takeEnd, [raw, arrive](bool completed) {
            raw->cameraCompleted = completed;
            arrive();
        });
    else arrive();
    raw->writer->finish([raw, arrive](Status<MediaError> result) {
        raw->movieResult = std::move(result);
        arrive();
    });
}

void Recorder::endFinish(Finishing* raw) {
    std::unique_ptr<Finishing> f(raw);
    const bool keepsSources = f->sourceInfo && (f->screenCompleted || f->cameraCompleted);
    if (f->sourceInfo) {
        f->sourceInfo->hasScreen = f->screenCompleted;
        f->sourceInfo->hasCamera = f->cameraCompleted;
    }
    if (f->sidecars) {
        // The rest goes into the journal first: a finish killed from here on, sidecars that
        // cannot be saved now, or a movie that failed still leave everything for the next scan.
        f->sidecars->checkpoint(entriesSince(f->journalled, f->cameraRegions, f->cursorTrack, f->sourceInfo));
        f->sidecars->wait();
    }
    if (f->movieResult && f->writer->status() == WriterStatus::completed) {
        Finished finished{f->url, {}, f->framesKept, f->framesExpected};
        const auto keep = [&](const char* suffix, Status<DocumentError> saved) {
            if (!saved) finished.unsavedSidecars.push_back({suffix, saved.error()});
        };
        keep(CameraTrackStore::suffix.data(), CameraTrackStore::save(f->cameraRegions, f->url));
        if (f->cursorTrack) keep(CursorTrackStore::suffix, CursorTrackStore::save(*f->cursorTrack, f->url));
        if (keepsSources) keep(SourceStore::suffix, SourceStore::save(*f->sourceInfo, f->url));
        if (f->sidecars && finished.unsavedSidecars.empty()) f->sidecars->removeJournal();
        for (const UnsavedSidecar& u : finished.unsavedSidecars)
            qCCritical(logCapture) << "recording kept without its" << u.suffix << "sidecar:" << u.error.message()
                                   << u.error.path << u.error.detail;
        if (finished.lostFrames())
            qCWarning(logCapture) << "recording lost" << (finished.framesExpected - finished.framesKept) << "of its"
                                  << finished.framesExpected << "frames: the machine was too busy";
        qCInfo(logCapture) << "recording finished" << f->url << "screen movie" << f->screenCompleted << "camera movie"
                           << f->cameraCompleted << "sidecars not saved" << finished.unsavedSidecars.size();
        f->completion(std::move(finished));
    } else {
        const auto error = f->writer->error();
        const MediaError failure = !f->movieResult ? f->movieResult.error() : error.value_or(MediaError{});
        qCCritical(logCapture) << "recording could not be finished:" << failure.message() << failure.detail;
        // What the movie kept plays; its sidecars come from the journal, as after a kill.
        f->sidecars.reset();
        RecordingJournal::recoverLeftovers(files::parentFolder(f->url));
        f->completion(failure.code == MediaError::Code::none ? RecorderError{RecorderError::Code::noFrames, {}}
                                                             : RecorderError::fromWriter(failure));
    }
    f.reset();  // the movie writers stop their threads here, on the queue
    std::lock_guard guard(m_finishingLock);
    --m_finishing;
    m_finishingDone.notify_all();  // under the lock: the destructor may be waiting to go
}

void Recorder::cancel(std::function<void()> completion) {
    {
        std::lock_guard guard(m_flagLock);
        m_recording = false;
    }
    m_queue.async([this, completion = std::move(completion)] {
        if (m_screenWriter) m_screenWriter->cancel();
        if (m_cameraWriter) m_cameraWriter->cancel();
        if (m_writer) {
            m_writer->cancel();  // deletes the movie file
            qCInfo(logCapture) << "recording cancelled" << m_url;
        }
        if (m_sidecars) m_sidecars->removeJournal();
        m_sidecars.reset();
        m_screenWriter.reset();
        m_cameraWriter.reset();
        m_sourceInfo.reset();
        m_cursorTrack.reset();
        m_writer.reset();
        m_startTime.reset();
        m_microphoneTrack = -1;
        m_systemTrack = -1;
        if (completion) completion();
    });
}

}  // namespace tessary
