#include "platform/media/MovieWriter.h"

#include "platform/core/ThreadName.h"
#include "platform/files/Files.h"
#include "platform/image/YuvConversion.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/FragmentedMovieFile.h"
#include "platform/media/MediaLog.h"
#include "platform/media/MovieMuxer.h"
#include "platform/media/MovieRemux.h"
#include "platform/media/MovieWriterQueue.h"
#include "platform/media/SoundTrackEncoder.h"
#include "platform/media/VideoTrackEncoder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

// The movie writer is the append queues and their threads (the picture's, and the sound's when
// the movie has sound, so that encoding sound never keeps a picture waiting); the work is done
// by the types beside it:
//   MovieWriterQueue   the appended items waiting for the writer's thread
//   VideoTrackEncoder  BGRA frames -> software or VAAPI encoder -> packets
//   SoundTrackEncoder  PCM -> resampler -> placed on the track (silence, cuts) -> FIFO -> encoder
//   MovieMuxer         the container the packets go into (fragmented while crash safe)
//   MovieRemux         the fragmented movie rewritten as a plain one, index in front

namespace tessary {

using namespace ffmpeg;

namespace {

const char* codecLabel(VideoCodec c) {
    switch (c) {
    case VideoCodec::h264: return "h264";
    case VideoCodec::hevc: return "hevc";
    case VideoCodec::proRes422LT: return "prores-lt";
    case VideoCodec::proRes422: return "prores";
    case VideoCodec::proRes422HQ: return "prores-hq";
    case VideoCodec::proRes4444: return "prores-4444";
    }
    return "?";
}

}  // namespace

struct MovieWriter::Impl {
    MovieWriterSettings settings;

    // `lock` guards the queues, the status, the error, the stats, the session times and the
    // append-side ordering check. The FFmpeg state below it belongs to the writer's threads:
    // the picture's encoder to the writer's thread, the sound tracks to the sound thread (both
    // to start() before the threads exist); the muxer takes their packets in turns.
    mutable std::mutex lock;
    std::condition_variable workReady;   // an item for the writer's thread
    std::condition_variable soundReady;  // an item for the sound thread
    std::condition_variable roomReady;
    std::condition_variable soundFinished;  // soundDone became true
    MovieWriterQueue queue;                 // pictures and the finish
    MovieWriterQueue soundQueue;            // sound buffers and the finish, when the movie has sound
    bool soundDone = false;                 // the sound thread has flushed its tracks at the finish
    bool finishQueued = false;
    bool cancelRequested = false;
    WriterStatus status = WriterStatus::idle;
    std::optional<MediaError> error;
    MovieWriterStats stats;
    MediaTime sessionStart;
    MediaTime sessionEnd;
    MediaTime lastQueuedVideo;
    std::function<void(Status<MediaError>)> completion;

    std::thread thread;
    std::thread::id threadId;
    std::thread soundThread;
    std::thread::id soundThreadId;

    // Writer thread state.
    MovieMuxer muxer;
    VideoTrackEncoder video;
    std::vector<SoundTrackEncoder> audio;
    MovieWriterItem current;       // the item being worked on; its byte vector circulates with the queue's
    MovieWriterItem currentSound;  // the same on the sound thread

    // Frames converted on append (settings.convertsOnAppend): set by start(), then read only.
    bool convertsOnAppend = false;
    // Their 4:2:0 pictures, made as needed: one for every frame the queue holds, one the
    // writer's thread is encoding, one the encoder keeps for a repeat and one being converted.
    // A picture nobody else holds is idle; one idle through a round of conversions is let go,
    // so the pictures a moment's backlog needed do not stay resident.
    struct PooledPicture {
        FramePtr frame;
        std::uint64_t lastUse = 0;
    };
    static constexpr std::uint64_t kPictureRound = 90;
    std::mutex pictureLock;  // guards pictures and pictureUses
    std::vector<std::shared_ptr<PooledPicture>> pictures;
    std::uint64_t pictureUses = 0;

    explicit Impl(MovieWriterSettings s)
        : settings(std::move(s)),
          queue(settings.videoQueueCapacity, 1),
          soundQueue(1, settings.audioQueueCapacity),
          muxer(settings.path) {}

    // Closes the file and lets go of the encoders (a failed start, a cancelled writer).
    void dropOutput() {
        muxer.close();
        video = VideoTrackEncoder{};
        audio.clear();
    }

    MediaError failure(MediaError::Code code, QString detail) const {
        return MediaError{code, settings.path, std::move(detail)};
    }

    // ---- set-up (caller's thread, before the writer thread exists) ----

    Status<MediaError> validate() const {
        if (settings.path.isEmpty()) return failure(MediaError::Code::invalidSettings, "no path");
        if (!settings.video && settings.audio.empty()) return failure(MediaError::Code::invalidSettings, "no tracks");
        if (settings.video) {
            const VideoSettings& v = *settings.video;
            if (v.width <= 0 || v.height <= 0 || v.width > 16384 || v.height > 16384)
                return failure(MediaError::Code::invalidSettings, QStringLiteral("size %1x%2").arg(v.width).arg(v.height));
            if ((v.width % 2 || v.height % 2) && v.codec != VideoCodec::proRes4444)
                return failure(MediaError::Code::invalidSettings, QStringLiteral("odd size %1x%2").arg(v.width).arg(v.height));
            if (v.fps <= 0 || v.fps > 1000) return failure(MediaError::Code::invalidSettings, "frame rate");
            if (VideoTrackEncoder::isProRes(v.codec) && settings.fileType != MovieFileType::quickTime)
                return failure(MediaError::Code::invalidSettings, "ProRes needs a QuickTime movie");
        }
        for (const AudioSettings& a : settings.audio) {
            if (a.sampleRate < 8000 || a.sampleRate > 192000 || a.channels < 1 || a.channels > 8)
                return failure(MediaError::Code::invalidSettings, "sound format");
            if (a.codec != AudioCodec::aac && settings.fileType != MovieFileType::quickTime)
                return failure(MediaError::Code::invalidSettings, "PCM sound needs a QuickTime movie");
        }
        return {};
    }

    Status<MediaError> start() {
        if (auto s = validate(); !s) return s;
        if (settings.pathReserved) {
            const QFileInfo reserved(settings.path);
            if (!reserved.isFile() || reserved.isSymLink() || reserved.size() != 0)
                return failure(MediaError::Code::fileExists, QStringLiteral("not the empty file reserved for the movie"));
        } else if (auto created = files::createExclusively(settings.path); !created) {
            if (created.error().code == FileError::Code::exists)
                return failure(MediaError::Code::fileExists, created.error().detail);
            return failure(MediaError::Code::cannotCreateFile, created.error().detail);
        }
        auto s = openEverything();
        if (!s) {
            dropOutput();
            QFile::remove(settings.path);
            qCCritical(logMedia) << "movie writer could not start:" << s.error().detail;
            return s;
        }
        return {};
    }

    Status<MediaError> openEverything() {
        if (auto s = muxer.create(settings.fileType); !s) return s;
        if (settings.video) {
            if (auto s = video.open(*settings.video, settings.realTime, muxer, settings.path); !s) return s;
            std::lock_guard g(lock);
            stats.videoEncoder = QLatin1String(video.encoderName());
        }
        for (const AudioSettings& a : settings.audio) {
            audio.emplace_back();
            if (auto s = audio.back().open(a, muxer, settings.path); !s) return s;
        }
        if (auto s = muxer.open(settings.crashSafe, settings.optimizeForNetworkUse); !s) return s;
        queue.allocate();
        if (!audio.empty()) soundQueue.allocate();
        convertsOnAppend = settings.convertsOnAppend && video.isOpen() && video.takesPlanesAsTheyAre();
        if (convertsOnAppend) {
            pictures.reserve(std::size_t(settings.videoQueueCapacity) + 3);
            warmPictures();
        }
        return {};
    }

    // ---- conversion on append (any appending thread) ----

    // An idle picture of the track's size, or null when every one there may be is held.
    std::shared_ptr<PooledPicture> idlePicture() {
        std::lock_guard g(pictureLock);
        ++pictureUses;
        std::shared_ptr<PooledPicture> found;
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->use_count() == 1) {
                if (!found) {
                    found = *it;
                    found->lastUse = pictureUses;
                } else if (pictureUses - (*it)->lastUse > kPictureRound) {
                    it = pictures.erase(it);
                    continue;
                }
            }
            ++it;
        }
        if (found) {
            std::atomic_thread_fence(std::memory_order_acquire);  // after its last reader let go
            return found;
        }
        if (pictures.size() >= std::size_t(settings.videoQueueCapacity) + 3) return nullptr;
        auto made = newPicture();
        if (!made) return nullptr;
        made->lastUse = pictureUses;
        pictures.push_back(made);
        return made;
    }

    // A 4:2:0 picture of the track's size, or null when it cannot be allocated.
    std::shared_ptr<PooledPicture> newPicture() const {
        auto made = std::make_shared<PooledPicture>();
        made->frame.reset(av_frame_alloc());
        if (!made->frame) return nullptr;
        made->frame->format = AV_PIX_FMT_YUV420P;
        made->frame->width = video.width();
        made->frame->height = video.height();
        if (av_frame_get_buffer(made->frame.get(), 0) < 0) return nullptr;
        return made;
    }

    // Makes the pictures a steady recording goes round (one converted, one waiting, one being
    // encoded, one the encoder keeps for a repeat) and writes them once, before the first frame:
    // a fresh buffer's pages are mapped as they are first written, which costs ten times the
    // conversion itself (10 ms for a 1080 x 1920 picture on a virtual machine, a page fault
    // every 4 KB), and at the start of a take those pictures came one after another on the
    // thread that hands the frames over, putting the movie behind in its first second.
    void warmPictures() {
        constexpr int kSteadyPictures = 4;
        const int count = std::min(kSteadyPictures, settings.videoQueueCapacity + 3);
        for (int i = 0; i < count; ++i) {
            auto made = newPicture();
            if (!made) return;
            for (AVBufferRef* buffer : made->frame->buf)
                if (buffer) std::memset(buffer->data, 0, buffer->size);
            pictures.push_back(std::move(made));
        }
    }

    // `frame` (of the track's size) as the encoder's picture; null when no picture is free.
    YuvPicture converted(const Frame& frame) {
        std::shared_ptr<PooledPicture> picture = idlePicture();
        if (!picture) return {};
        AVFrame* f = picture->frame.get();
        image::bgraToYuv420p(frame, f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2], f->linesize[2]);
        YuvPicture planes;
        planes.planes = {f->data[0], f->data[1], f->data[2]};
        planes.strides = {f->linesize[0], f->linesize[1], f->linesize[2]};
        planes.width = f->width;
        planes.height = f->height;
        planes.owner = std::move(picture);
        return planes;
    }

    // ---- queue (any thread) ----

    MovieWriterQueue& queueOf(MovieWriterItem::Kind kind) {
        return kind == MovieWriterItem::Kind::audio ? soundQueue : queue;
    }

    // Waits for room (non-real-time) or reports false (real time). Called with the lock held.
    bool waitForRoom(std::unique_lock<std::mutex>& g, MovieWriterItem::Kind kind) {
        const MovieWriterQueue& q = queueOf(kind);
        if (settings.realTime) return q.hasRoom(kind);
        roomReady.wait(g,
                       [&] { return q.hasRoom(kind) || status != WriterStatus::writing || finishQueued || cancelRequested; });
        return q.hasRoom(kind) && status == WriterStatus::writing && !finishQueued && !cancelRequested;
    }

    // ---- writer thread ----

    void run() {
        setCurrentThreadName("app.tessary.moviewriter");
        if (settings.background) lowerCurrentThreadPriority();
        MovieWriterItem& item = current;
        for (;;) {
            {
                std::unique_lock g(lock);
                workReady.wait(g, [&] { return !queue.isEmpty() || cancelRequested; });
                if (cancelRequested) return;
                queue.takeInto(item);
            }
            roomReady.notify_all();
            if (item.kind == MovieWriterItem::Kind::finish) {
                // The sound queued before the finish is in the movie before it closes.
                {
                    std::unique_lock g(lock);
                    soundFinished.wait(g, [&] { return soundDone || cancelRequested; });
                    if (cancelRequested) return;
                }
                const bool failedAlready = currentStatus() != WriterStatus::writing;
                Status<MediaError> result = failedAlready ? Status<MediaError>(*currentError()) : finishWriting();
                if (!result && !failedAlready && settings.crashSafe) keepCompleteFragments();
                std::function<void(Status<MediaError>)> done;
                {
                    std::lock_guard g(lock);
                    if (result) {
                        status = WriterStatus::completed;
                    } else {
                        status = WriterStatus::failed;
                        error = result.error();
                    }
                    done = std::move(completion);
                }
                roomReady.notify_all();
                if (result) {
                    const MovieWriterStats s = currentStats();
                    qCInfo(logMedia) << "movie finished:" << settings.path << "frames" << s.framesWritten << "dropped frames"
                                     << s.droppedFrames << "dropped sound buffers" << s.droppedAudioBuffers;
                } else {
                    qCCritical(logMedia) << "movie could not be finished:" << result.error().detail;
                }
                if (done) done(result);
                return;
            }
            if (currentStatus() != WriterStatus::writing) {
                item.frame = {};
                item.planes = {};
                continue;  // keep draining until finish or cancel
            }
            Status<MediaError> s = encodeVideo(item);
            item.frame = {};
            item.planes = {};
            if (!s) fail(s.error());
        }
    }

    // The sound thread: encodes the sound buffers in the order they came and, at the finish,
    // flushes the sound tracks into the movie.
    void runSound() {
        setCurrentThreadName("app.tessary.moviesound");
        if (settings.background) lowerCurrentThreadPriority();
        MovieWriterItem& item = currentSound;
        for (;;) {
            {
                std::unique_lock g(lock);
                soundReady.wait(g, [&] { return !soundQueue.isEmpty() || cancelRequested; });
                if (cancelRequested) return;
                soundQueue.takeInto(item);
            }
            roomReady.notify_all();
            const bool writing = currentStatus() == WriterStatus::writing;
            if (item.kind == MovieWriterItem::Kind::finish) {
                if (writing) {
                    for (SoundTrackEncoder& t : audio) {
                        if (auto s = t.flush(); !s) {
                            fail(s.error());
                            break;
                        }
                    }
                }
                {
                    std::lock_guard g(lock);
                    soundDone = true;
                }
                soundFinished.notify_all();
                return;
            }
            if (!writing) continue;  // keep draining until finish or cancel
            if (Status<MediaError> s = encodeAudio(item); !s) fail(s.error());
        }
    }

    MovieWriterStats currentStats() const {
        std::lock_guard g(lock);
        return stats;
    }

    WriterStatus currentStatus() const {
        std::lock_guard g(lock);
        return status;
    }
    std::optional<MediaError> currentError() const {
        std::lock_guard g(lock);
        return error;
    }

    // A crash-safe movie whose writing failed (the disk filled, an I/O error) is closed and cut
    // back to its last complete fragment, so that every reader opens all that was written.
    void keepCompleteFragments() {
        muxer.close();
        if (auto cut = FragmentedMovieFile::cutAtLastCompleteFragment(settings.path); !cut)
            qCWarning(logMedia) << "cannot cut the failed movie back to its last fragment:" << cut.error().detail;
    }

    // The first failure of either thread fails the movie; the other thread then stops writing.
    void fail(const MediaError& e) {
        qCCritical(logMedia) << "movie writer failed:" << e.detail;
        {
            std::lock_guard g(lock);
            if (status != WriterStatus::writing) return;
            status = WriterStatus::failed;
            error = e;
        }
        if (settings.crashSafe) keepCompleteFragments();
        roomReady.notify_all();
    }

    // The session times, as the appenders left them.
    std::pair<MediaTime, MediaTime> session() const {
        std::lock_guard g(lock);
        return {sessionStart, sessionEnd};
    }

    void countPictures() {
        std::lock_guard g(lock);
        stats.framesWritten = video.picturesSent();
    }

    bool appendPicture(const Frame& frame, const YuvPicture& planes, MediaTime time) {
        if (!settings.video) return false;
        std::unique_lock g(lock);
        auto dropped = [&] {
            ++stats.droppedFrames;
            return false;
        };
        if (status != WriterStatus::writing || finishQueued || cancelRequested) return false;
        if (!sessionStart.isValid() || time < sessionStart) return false;
        if (sessionEnd.isValid() && time > sessionEnd) return false;
        if (lastQueuedVideo.isValid() && time <= lastQueuedVideo) return dropped();
        if (!waitForRoom(g, MovieWriterItem::Kind::video)) return settings.realTime ? dropped() : false;
        MovieWriterItem& slot = queue.push(MovieWriterItem::Kind::video);
        slot.frame = frame;
        slot.planes = planes;
        slot.time = time;
        lastQueuedVideo = time;
        g.unlock();
        workReady.notify_one();
        return true;
    }

    Status<MediaError> encodeVideo(MovieWriterItem& item) {
        if (!video.isOpen()) return {};
        auto s = item.planes ? video.encode(item.planes, item.time, session().first)
                             : video.encode(item.frame, item.time, session().first);
        countPictures();
        return s;
    }

    Status<MediaError> encodeAudio(MovieWriterItem& item) {
        if (item.track < 0 || item.track >= int(audio.size())) return {};
        const auto [start, end] = session();
        const PcmView pcm{item.format, item.bytes.data(), item.frameCount, item.time};
        return audio[std::size_t(item.track)].encode(pcm, start, end);
    }

    Status<MediaError> finishWriting() {
        const auto [start, end] = session();
        auto held = video.holdLastPictureTo(end, start);
        countPictures();
        if (!held) return held;
        if (auto s = video.flush(); !s) return s;
        if (auto s = muxer.finish(); !s) return s;
        if (settings.crashSafe) {
            const auto rewritten = MovieRemux(settings.path, settings.fileType, settings.optimizeForNetworkUse)
                                       .rewriteAsPlainMovie(muxer.packetsWritten());
            // The fragmented movie is whole and plays as it is: a disk too full for a second
            // copy must not turn a complete recording into a failed one.
            if (!rewritten)
                qCWarning(logMedia) << "movie kept as written (fragmented); the rewrite failed:" << rewritten.error().detail;
        }
        return {};
    }
};

MovieWriter::MovieWriter(MovieWriterSettings settings) : d(std::make_unique<Impl>(std::move(settings))) { initialize(); }

MovieWriter::~MovieWriter() {
    bool abandoned;
    {
        std::lock_guard g(d->lock);
        abandoned = (d->status == WriterStatus::writing || d->status == WriterStatus::failed) && !d->finishQueued;
    }
    if (abandoned) cancel();
    for (auto [thread, id] : {std::pair(&d->thread, d->threadId), std::pair(&d->soundThread, d->soundThreadId)}) {
        if (!thread->joinable()) continue;
        if (std::this_thread::get_id() == id) thread->detach();
        else thread->join();
    }
}

Status<MediaError> MovieWriter::start() {
    {
        std::lock_guard g(d->lock);
        if (d->status != WriterStatus::idle) return d->failure(MediaError::Code::notWriting, "started twice");
    }
    Status<MediaError> s;
    // An encoder of one thread makes no threads of its own (it encodes on the writer's thread,
    // which lowers its own priority), so it opens at the caller's priority: opened by a thread
    // of background priority on a busy machine, two source movies kept the recorder's queue
    // waiting for a third of a second at the start of a recording.
    const bool makesEncoderThreads = !d->settings.video || d->settings.video->encoderThreads != 1;
    if (d->settings.background && makesEncoderThreads) {
        // The encoder's threads are made when it opens and take the priority of the thread
        // that opens it: a thread of background priority does it.
        std::thread opener([&] {
            lowerCurrentThreadPriority();
            s = d->start();
        });
        opener.join();
    } else {
        s = d->start();
    }
    if (!s) return s;
    {
        std::lock_guard g(d->lock);
        d->status = WriterStatus::writing;
    }
    const auto& st = d->settings;
    if (st.video) {
        qCInfo(logMedia).nospace() << "movie writer started: " << st.path << " " << codecLabel(st.video->codec) << " "
                                   << st.video->width << "x" << st.video->height << "@" << st.video->fps << " "
                                   << st.video->bitrate << " bit/s, key frame every " << st.video->maxKeyFrameInterval
                                   << ", encoder " << d->stats.videoEncoder << ", sound tracks " << st.audio.size()
                                   << (st.realTime ? ", real time" : "") << (st.crashSafe ? ", fragmented" : "");
    } else {
        qCInfo(logMedia) << "movie writer started:" << st.path << "sound tracks" << st.audio.size();
    }
    d->soundDone = d->audio.empty();
    d->thread = std::thread([impl = d.get()] { impl->run(); });
    d->threadId = d->thread.get_id();
    if (!d->audio.empty()) {
        d->soundThread = std::thread([impl = d.get()] { impl->runSound(); });
        d->soundThreadId = d->soundThread.get_id();
    }
    return {};
}

void MovieWriter::startSession(MediaTime time) {
    std::lock_guard g(d->lock);
    if (!d->sessionStart.isValid()) d->sessionStart = time;
}

void MovieWriter::endSession(MediaTime time) {
    std::lock_guard g(d->lock);
    d->sessionEnd = time;
}

bool MovieWriter::appendVideo(const Frame& frame, MediaTime time) {
    if (frame.isNull()) return false;
    // A frame a real-time queue has no room for is dropped without being converted.
    if (d->convertsOnAppend && frame.width() == d->video.width() && frame.height() == d->video.height() &&
        (!d->settings.realTime || isReadyForMoreMediaData())) {
        if (const YuvPicture planes = d->converted(frame)) return d->appendPicture({}, planes, time);
    }
    return d->appendPicture(frame, {}, time);
}

bool MovieWriter::appendVideo(const YuvPicture& planes, MediaTime time) {
    if (planes.isNull()) return false;
    return d->appendPicture({}, planes, time);
}

bool MovieWriter::appendAudio(int track, const PcmView& pcm) {
    if (track < 0 || track >= int(d->settings.audio.size()) || !pcm.data || pcm.frameCount <= 0) return false;
    if (pcm.format.channels <= 0 || pcm.format.sampleRate <= 0 || !pcm.time.isValid()) return false;
    std::unique_lock g(d->lock);
    if (d->status != WriterStatus::writing || d->finishQueued || d->cancelRequested) return false;
    if (!d->sessionStart.isValid()) return false;
    const MediaTime end = pcm.time + MediaTime{pcm.frameCount, pcm.format.sampleRate};
    if (end <= d->sessionStart) return false;
    if (d->sessionEnd.isValid() && pcm.time >= d->sessionEnd) return false;
    if (!d->waitForRoom(g, MovieWriterItem::Kind::audio)) {
        if (d->settings.realTime) ++d->stats.droppedAudioBuffers;
        return false;
    }
    MovieWriterItem& slot = d->soundQueue.push(MovieWriterItem::Kind::audio);
    slot.track = track;
    slot.format = pcm.format;
    slot.frameCount = pcm.frameCount;
    slot.time = pcm.time;
    slot.frame = {};
    slot.planes = {};
    const std::size_t bytes = std::size_t(pcm.frameCount) * pcm.format.bytesPerFrame();
    slot.bytes.resize(bytes);
    std::memcpy(slot.bytes.data(), pcm.data, bytes);
    g.unlock();
    d->soundReady.notify_one();
    return true;
}

int MovieWriter::queuedVideoFrames() const {
    std::lock_guard g(d->lock);
    return d->queue.queuedVideo();
}

bool MovieWriter::isReadyForMoreMediaData() const {
    std::lock_guard g(d->lock);
    return d->status == WriterStatus::writing && !d->finishQueued && !d->cancelRequested &&
           d->queue.hasRoom(MovieWriterItem::Kind::video);
}

void MovieWriter::finish(std::function<void(Status<MediaError>)> completion) {
    {
        std::unique_lock g(d->lock);
        const bool canFinish = (d->status == WriterStatus::writing || d->status == WriterStatus::failed) &&
                               !d->finishQueued && !d->cancelRequested && d->thread.joinable();
        if (!canFinish) {
            g.unlock();
            if (completion) completion(d->failure(MediaError::Code::notWriting, "finish without writing"));
            return;
        }
        d->finishQueued = true;
        d->completion = std::move(completion);
        // The finish item always fits: each queue has one slot beyond its capacities.
        MovieWriterItem& slot = d->queue.push(MovieWriterItem::Kind::finish);
        slot.frame = {};
        slot.planes = {};
        if (d->soundThread.joinable()) d->soundQueue.push(MovieWriterItem::Kind::finish);
    }
    d->workReady.notify_one();
    d->soundReady.notify_one();
    d->roomReady.notify_all();
}

Status<MediaError> MovieWriter::finishAndWait() {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Status<MediaError> result;
    finish([&](Status<MediaError> s) {
        std::lock_guard g(m);
        result = std::move(s);
        done = true;
        cv.notify_one();
    });
    std::unique_lock g(m);
    cv.wait(g, [&] { return done; });
    return result;
}

void MovieWriter::cancel() {
    {
        std::lock_guard g(d->lock);
        if (d->status == WriterStatus::completed) return;  // a finished movie stays
        if (d->status == WriterStatus::idle || d->status == WriterStatus::cancelled) {
            d->status = WriterStatus::cancelled;
            return;
        }
        d->cancelRequested = true;
    }
    d->workReady.notify_all();
    d->soundReady.notify_all();
    d->soundFinished.notify_all();
    d->roomReady.notify_all();
    if (d->thread.joinable() && std::this_thread::get_id() != d->threadId) d->thread.join();
    if (d->soundThread.joinable() && std::this_thread::get_id() != d->soundThreadId) d->soundThread.join();
    std::function<void(Status<MediaError>)> done;
    {
        std::lock_guard g(d->lock);
        d->status = WriterStatus::cancelled;
        done = std::move(d->completion);
        d->queue.clear();
        d->soundQueue.clear();
    }
    if (std::this_thread::get_id() != d->threadId) {
        d->dropOutput();
    }
    QFile::remove(d->settings.path);
    qCInfo(logMedia) << "movie writer cancelled:" << d->settings.path;
    if (done) done(d->failure(MediaError::Code::cancelled, "cancelled"));
}

WriterStatus MovieWriter::status() const {
    std::lock_guard g(d->lock);
    return d->status;
}

std::optional<MediaError> MovieWriter::error() const {
    std::lock_guard g(d->lock);
    return d->error;
}

MovieWriterStats MovieWriter::stats() const {
    std::lock_guard g(d->lock);
    return d->stats;
}

const MovieWriterSettings& MovieWriter::settings() const { return d->settings; }

}  // namespace tessary
