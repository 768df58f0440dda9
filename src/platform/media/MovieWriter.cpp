#include "platform/media/MovieWriter.h"

#include "platform/core/ThreadName.h"
#include "platform/core/Uuid.h"
#include "platform/files/Files.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/MediaLog.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>


namespace tessary {

using namespace ffmpeg;

namespace {

// Ticks per second of the video and sound stream times handed to the encoders and the muxer.
constexpr AVRational videoTimeBase{1, 90000};
// A fragment of the crash-safe movie is closed at every key frame and at least this often.
constexpr int fragmentMicroseconds = 2'000'000;
// Index bytes one sample can take in a plain movie (size, time, composition offset, chunk
// offset and sync entries), generously.
constexpr std::int64_t bytesPerIndexedSample = 32;
// Sound whose time differs from where the track has got to by less than this is taken as
// following on directly (clock jitter); a larger hole is filled with silence.
constexpr double soundJitterSeconds = 0.02;

bool isProRes(VideoCodec c) {
    return c == VideoCodec::proRes422LT || c == VideoCodec::proRes422 || c == VideoCodec::proRes422HQ ||
           c == VideoCodec::proRes4444;
}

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

AVSampleFormat avSampleFormat(SampleFormat f) {
    return f == SampleFormat::int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
}

// One queued piece of work for the writer's thread. Slots of the ring are reused, so the PCM
// byte vectors keep their capacity from one buffer to the next.
struct Item {
    enum class Kind { video, audio, finish };
    Kind kind = Kind::video;
    Frame frame;
    MediaTime time;
    int track = 0;
    PcmFormat format;
    int frameCount = 0;
    std::vector<std::uint8_t> bytes;
};

struct VideoTrack {
    CodecPtr encoder;
    AVStream* stream = nullptr;
    FramePtr frame;       // the encoder's input picture, reused
    FramePtr hwFrame;     // VAAPI surface, reused
    FramePtr source{av_frame_alloc()};  // the caller's BGRA frame, wrapped without a copy
    BufferRefPtr hwDevice;
    SwsPtr sws;
    int swsSourceWidth = 0;
    int swsSourceHeight = 0;
    std::int64_t lastPts = AV_NOPTS_VALUE;
    std::int64_t frameDuration = 0;  // in stream ticks of the nominal frame rate
    bool hardware = false;
};

struct AudioTrack {
    AudioSettings settings;
    CodecPtr encoder;
    AVStream* stream = nullptr;
    FramePtr frame;  // the encoder's input, reused
    SwrPtr swr;
    PcmFormat swrInput{};
    FifoPtr fifo;
    std::vector<std::uint8_t> scratch;  // converted samples, reused
    std::vector<std::uint8_t> silence;  // zero samples for holes, made once
    int frameSize = 1024;
    std::int64_t nextSample = 0;  // samples since the session start the track has reached
    std::int64_t sentSamples = 0;   // samples handed to the encoder (its pts)
    bool started = false;
};

} // namespace

struct MovieWriter::Impl {
    MovieWriterSettings settings;

    // `lock` guards the queue ring, the status, the error, the stats, the session times and
    // the append-side ordering check. The FFmpeg state below it belongs to the writer thread
    // (and to start() before the thread exists).
    mutable std::mutex lock;
    std::condition_variable workReady;
    std::condition_variable roomReady;
    std::vector<Item> ring;
    std::size_t head = 0;
    std::size_t count = 0;
    int queuedVideo = 0;
    int queuedAudio = 0;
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

    // Writer thread state.
    AVFormatContext* output = nullptr;
    bool outputOpen = false;
    bool headerWritten = false;
    VideoTrack video;
    std::vector<AudioTrack> audio;
    PacketPtr packet;
    Item current;  // the item being worked on; its byte vector circulates with the ring's
    std::int64_t packetsWritten = 0;  // over all tracks, for the index room of the plain movie

    explicit Impl(MovieWriterSettings s) : settings(std::move(s)) {}

    ~Impl() { closeOutput(); }

    void closeOutput() {
        if (!output) return;
        if (outputOpen) avio_closep(&output->pb);
        outputOpen = false;
        avformat_free_context(output);
        output = nullptr;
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
            if (isProRes(v.codec) && settings.fileType != MovieFileType::quickTime)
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

    static void setColorTags(AVCodecContext* c, bool tags) {
        if (!tags) return;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_IEC61966_2_1;
        c->colorspace = AVCOL_SPC_BT709;
    }

    // An encoder context with what every video encoder shares: size, clock, square pixels,
    // video range and the colour tags. Null when it cannot be allocated.
    static CodecPtr videoContext(const AVCodec* codec, const VideoSettings& v) {
        CodecPtr c(avcodec_alloc_context3(codec));
        if (!c) return c;
        c->width = v.width;
        c->height = v.height;
        c->time_base = videoTimeBase;
        c->framerate = AVRational{v.fps, 1};
        c->sample_aspect_ratio = AVRational{1, 1};
        c->color_range = AVCOL_RANGE_MPEG;
        setColorTags(c.get(), v.colorTags);
        return c;
    }

    // Opens a software encoder for the video settings.
    Status<MediaError> openSoftwareVideo(const VideoSettings& v) {
        const char* name = v.codec == VideoCodec::h264 ? "libx264" : v.codec == VideoCodec::hevc ? "libx265" : "prores_ks";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) return failure(MediaError::Code::encoderUnavailable, QStringLiteral("%1 not built in").arg(QLatin1String(name)));
        CodecPtr c = videoContext(codec, v);
        if (!c) return failure(MediaError::Code::encoderUnavailable, "avcodec_alloc_context3");
        if (v.encoderThreads > 0) c->thread_count = v.encoderThreads;
        AVDictionary* opts = nullptr;
        if (isProRes(v.codec)) {
            c->pix_fmt = v.codec == VideoCodec::proRes4444 ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
            const char* profile = v.codec == VideoCodec::proRes422LT ? "lt"
                                  : v.codec == VideoCodec::proRes422 ? "standard"
                                  : v.codec == VideoCodec::proRes422HQ ? "hq"
                                                                       : "4444";
            av_dict_set(&opts, "profile", profile, 0);
            av_dict_set(&opts, "vendor", "apl0", 0);
        } else {
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            if (v.maxKeyFrameInterval > 0) {
                c->gop_size = v.maxKeyFrameInterval;
            }
            if (v.bitrate > 0) {
                c->bit_rate = v.bitrate;
            }
            if (v.codec == VideoCodec::h264) {
                // Real time: the fastest preset that keeps High profile with CABAC and 8x8
                // transforms (ultrafast drops both); a recording must keep up on two cores.
                av_dict_set(&opts, "preset", settings.realTime ? "superfast" : "fast", 0);
                av_dict_set(&opts, "profile", "high", 0);
                av_dict_set(&opts, "coder", "cabac", 0);
                if (v.bitrate <= 0) av_dict_set_int(&opts, "crf", qualityToCrf(v.quality, 23), 0);
            } else {
                av_dict_set(&opts, "preset", settings.realTime ? "ultrafast" : "fast", 0);
                QByteArray params = "log-level=error";
                if (v.maxKeyFrameInterval > 0) params += ":keyint=" + QByteArray::number(v.maxKeyFrameInterval);
                if (v.encoderThreads > 0) params += ":pools=" + QByteArray::number(v.encoderThreads);
                av_dict_set(&opts, "x265-params", params.constData(), 0);
                if (v.bitrate <= 0) av_dict_set_int(&opts, "crf", qualityToCrf(v.quality, 28), 0);
                c->codec_tag = MKTAG('h', 'v', 'c', '1');  // playable by QuickTime-family players
            }
        }
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int rc = avcodec_open2(c.get(), codec, &opts);
        av_dict_free(&opts);
        if (rc < 0) return mediaError(MediaError::Code::encoderUnavailable, settings.path, name, rc);
        video.encoder = std::move(c);
        video.hardware = false;
        return {};
    }

    static int qualityToCrf(double quality, int fallback) {
        if (quality <= 0) return fallback;
        return int(std::lround(40 - std::clamp(quality, 0.0, 1.0) * 26));  // 1 -> 14, 0.5 -> 27
    }

    // Tries a VAAPI encoder: it must open and take a test frame. Any failure returns false and
    // leaves nothing behind; the caller then opens the software encoder.
    bool openHardwareVideo(const VideoSettings& v) {
        const char* name = v.codec == VideoCodec::h264 ? "h264_vaapi" : "hevc_vaapi";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) return false;
        AVBufferRef* device = nullptr;
        if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) return false;
        BufferRefPtr deviceRef(device);
        BufferRefPtr framesRef(av_hwframe_ctx_alloc(device));
        if (!framesRef) return false;
        auto* frames = reinterpret_cast<AVHWFramesContext*>(framesRef->data);
        frames->format = AV_PIX_FMT_VAAPI;
        frames->sw_format = AV_PIX_FMT_NV12;
        frames->width = v.width;
        frames->height = v.height;
        frames->initial_pool_size = 8;
        if (av_hwframe_ctx_init(framesRef.get()) < 0) return false;
        CodecPtr c = videoContext(codec, v);
        if (!c) return false;
        c->pix_fmt = AV_PIX_FMT_VAAPI;
        c->hw_frames_ctx = av_buffer_ref(framesRef.get());
        if (v.maxKeyFrameInterval > 0) c->gop_size = v.maxKeyFrameInterval;
        if (v.bitrate > 0) c->bit_rate = v.bitrate;
        if (v.codec == VideoCodec::h264) c->profile = FF_PROFILE_H264_HIGH;
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(c.get(), codec, nullptr) < 0) return false;
        // A test frame: some drivers open and then refuse every surface.
        FramePtr hw(av_frame_alloc());
        if (av_hwframe_get_buffer(c->hw_frames_ctx, hw.get(), 0) < 0) return false;
        FramePtr sw(av_frame_alloc());
        sw->format = AV_PIX_FMT_NV12;
        sw->width = v.width;
        sw->height = v.height;
        if (av_frame_get_buffer(sw.get(), 0) < 0) return false;
        std::memset(sw->data[0], 16, std::size_t(sw->linesize[0]) * v.height);
        std::memset(sw->data[1], 128, std::size_t(sw->linesize[1]) * (v.height / 2));
        if (av_hwframe_transfer_data(hw.get(), sw.get(), 0) < 0) return false;
        // Encode it with a throw-away encoder so the real one starts clean.
        CodecPtr test(avcodec_alloc_context3(codec));
        if (!test) return false;
        test->width = v.width;
        test->height = v.height;
        test->time_base = videoTimeBase;
        test->pix_fmt = AV_PIX_FMT_VAAPI;
        test->hw_frames_ctx = av_buffer_ref(framesRef.get());
        if (avcodec_open2(test.get(), codec, nullptr) < 0) return false;
        hw->pts = 0;
        if (avcodec_send_frame(test.get(), hw.get()) < 0) return false;
        if (avcodec_send_frame(test.get(), nullptr) < 0) return false;
        PacketPtr pkt(av_packet_alloc());
        bool gotPacket = false;
        while (avcodec_receive_packet(test.get(), pkt.get()) >= 0) {
            gotPacket = true;
            av_packet_unref(pkt.get());
        }
        if (!gotPacket) return false;
        video.encoder = std::move(c);
        video.hwDevice = std::move(deviceRef);
        video.hwFrame.reset(av_frame_alloc());
        video.hardware = true;
        return true;
    }

    Status<MediaError> openVideo() {
        const VideoSettings& v = *settings.video;
        bool hardware = false;
        if (v.preferHardware && (v.codec == VideoCodec::h264 || v.codec == VideoCodec::hevc)) {
            hardware = openHardwareVideo(v);
            if (!hardware) qCDebug(logMedia) << "no working VAAPI encoder; using the software encoder";
        }
        if (!hardware) {
            if (auto s = openSoftwareVideo(v); !s) return s;
        }
        AVCodecContext* c = video.encoder.get();
        video.stream = avformat_new_stream(output, nullptr);
        if (!video.stream) return failure(MediaError::Code::writingFailed, "avformat_new_stream");
        video.stream->time_base = videoTimeBase;
        video.stream->avg_frame_rate = AVRational{v.fps, 1};
        if (int rc = avcodec_parameters_from_context(video.stream->codecpar, c); rc < 0)
            return mediaError(MediaError::Code::writingFailed, settings.path, "avcodec_parameters_from_context", rc);
        video.frame.reset(av_frame_alloc());
        video.frame->format = hardware ? AV_PIX_FMT_NV12 : c->pix_fmt;
        video.frame->width = v.width;
        video.frame->height = v.height;
        video.frame->color_range = AVCOL_RANGE_MPEG;
        video.frame->color_primaries = c->color_primaries;
        video.frame->color_trc = c->color_trc;
        video.frame->colorspace = c->colorspace;
        if (int rc = av_frame_get_buffer(video.frame.get(), 0); rc < 0)
            return mediaError(MediaError::Code::encoderUnavailable, settings.path, "av_frame_get_buffer", rc);
        video.frameDuration = av_rescale_q(1, AVRational{1, v.fps}, videoTimeBase);
        {
            std::lock_guard g(lock);
            stats.videoEncoder = QLatin1String(video.encoder->codec->name);
        }
        return {};
    }

    Status<MediaError> openAudio() {
        for (const AudioSettings& a : settings.audio) {
            AudioTrack t;
            t.settings = a;
            const char* name = a.codec == AudioCodec::aac ? "aac" : a.codec == AudioCodec::pcm16 ? "pcm_s16le" : "pcm_s24le";
            const AVCodec* codec = avcodec_find_encoder_by_name(name);
            if (!codec) return failure(MediaError::Code::encoderUnavailable, QStringLiteral("%1 not built in").arg(QLatin1String(name)));
            CodecPtr c(avcodec_alloc_context3(codec));
            if (!c) return failure(MediaError::Code::encoderUnavailable, "avcodec_alloc_context3");
            c->sample_rate = a.sampleRate;
            av_channel_layout_default(&c->ch_layout, a.channels);
            c->time_base = AVRational{1, a.sampleRate};
            if (a.codec == AudioCodec::aac) {
                c->sample_fmt = AV_SAMPLE_FMT_FLTP;
                c->bit_rate = a.bitrate;
            } else if (a.codec == AudioCodec::pcm16) {
                c->sample_fmt = AV_SAMPLE_FMT_S16;
            } else {
                c->sample_fmt = AV_SAMPLE_FMT_S32;
                c->bits_per_raw_sample = 24;
            }
            if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (int rc = avcodec_open2(c.get(), codec, nullptr); rc < 0)
                return mediaError(MediaError::Code::encoderUnavailable, settings.path, name, rc);
            t.frameSize = c->frame_size > 0 ? c->frame_size : 1024;
            t.stream = avformat_new_stream(output, nullptr);
            if (!t.stream) return failure(MediaError::Code::writingFailed, "avformat_new_stream");
            t.stream->time_base = c->time_base;
            if (int rc = avcodec_parameters_from_context(t.stream->codecpar, c.get()); rc < 0)
                return mediaError(MediaError::Code::writingFailed, settings.path, "avcodec_parameters_from_context", rc);
            t.frame.reset(av_frame_alloc());
            t.frame->format = c->sample_fmt;
            t.frame->sample_rate = a.sampleRate;
            av_channel_layout_copy(&t.frame->ch_layout, &c->ch_layout);
            t.frame->nb_samples = t.frameSize;
            if (int rc = av_frame_get_buffer(t.frame.get(), 0); rc < 0)
                return mediaError(MediaError::Code::encoderUnavailable, settings.path, "av_frame_get_buffer", rc);
            t.fifo.reset(av_audio_fifo_alloc(c->sample_fmt, a.channels, t.frameSize * 4));
            t.encoder = std::move(c);
            audio.push_back(std::move(t));
        }
        return {};
    }

    Status<MediaError> start() {
        if (auto s = validate(); !s) return s;
        if (auto created = files::createExclusively(settings.path); !created) {
            if (created.error().code == FileError::Code::exists)
                return failure(MediaError::Code::fileExists, created.error().detail);
            return failure(MediaError::Code::cannotCreateFile, created.error().detail);
        }
        auto s = openEverything();
        if (!s) {
            closeOutput();
            video = VideoTrack{};
            audio.clear();
            QFile::remove(settings.path);
            qCCritical(logMedia) << "movie writer could not start:" << s.error().detail;
            return s;
        }
        return {};
    }

    Status<MediaError> openEverything() {
        const QByteArray local = QFile::encodeName(settings.path);
        const char* format = settings.fileType == MovieFileType::quickTime ? "mov" : "mp4";
        int rc = avformat_alloc_output_context2(&output, nullptr, format, local.constData());
        if (rc < 0 || !output) return mediaError(MediaError::Code::cannotCreateFile, settings.path, "avformat_alloc_output_context2", rc);
        if (settings.video) {
            if (auto s = openVideo(); !s) return s;
        }
        if (auto s = openAudio(); !s) return s;
        rc = avio_open(&output->pb, local.constData(), AVIO_FLAG_WRITE);
        if (rc < 0) return mediaError(MediaError::Code::cannotCreateFile, settings.path, "avio_open", rc);
        outputOpen = true;
        // A track that gets nothing for a while (a stalled microphone) must not hold the others
        // back in the interleaving queue for long: that would undo the crash safety.
        output->max_interleave_delta = 1'000'000;
        AVDictionary* opts = nullptr;
        if (settings.crashSafe) {
            // Every fragment is complete on disk once written: the packets are flushed through.
            // The movie header waits for the first fragment (delay_moov) so that it can carry
            // the edit lists of each track's start (B-frame reordering, AAC priming).
            av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
            av_dict_set_int(&opts, "frag_duration", fragmentMicroseconds, 0);
            output->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        } else if (settings.optimizeForNetworkUse) {
            av_dict_set(&opts, "movflags", "faststart", 0);
        }
        rc = avformat_write_header(output, &opts);
        av_dict_free(&opts);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "avformat_write_header", rc);
        headerWritten = true;
        packet.reset(av_packet_alloc());
        ring.resize(std::size_t(std::max(1, settings.videoQueueCapacity) + std::max(1, settings.audioQueueCapacity) + 1));
        return {};
    }

    // ---- queue (any thread) ----

    // Waits for room (non-real-time) or reports false (real time). Called with the lock held.
    bool waitForRoom(std::unique_lock<std::mutex>& g, bool isVideo) {
        auto hasRoom = [&] {
            return isVideo ? queuedVideo < std::max(1, settings.videoQueueCapacity)
                           : queuedAudio < std::max(1, settings.audioQueueCapacity);
        };
        if (settings.realTime) return hasRoom();
        roomReady.wait(g, [&] { return hasRoom() || status != WriterStatus::writing || finishQueued || cancelRequested; });
        return hasRoom() && status == WriterStatus::writing && !finishQueued && !cancelRequested;
    }

    Item& pushSlot() {
        Item& slot = ring[(head + count) % ring.size()];
        ++count;
        return slot;
    }

    // ---- writer thread ----

    void run() {
        setCurrentThreadName("app.tessary.moviewriter");
        Item& item = current;
        for (;;) {
            {
                std::unique_lock g(lock);
                workReady.wait(g, [&] { return count > 0 || cancelRequested; });
                if (cancelRequested) return;
                Item& slot = ring[head];
                item.kind = slot.kind;
                item.frame = std::move(slot.frame);
                item.time = slot.time;
                item.track = slot.track;
                item.format = slot.format;
                item.frameCount = slot.frameCount;
                std::swap(item.bytes, slot.bytes);  // the slot keeps the previous buffer's capacity
                head = (head + 1) % ring.size();
                --count;
                if (item.kind == Item::Kind::video) --queuedVideo;
                if (item.kind == Item::Kind::audio) --queuedAudio;
            }
            roomReady.notify_all();
            const bool failedAlready = currentStatus() != WriterStatus::writing;
            if (item.kind == Item::Kind::finish) {
                Status<MediaError> result = failedAlready ? Status<MediaError>(*currentError()) : finishWriting();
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
            if (failedAlready) {
                item.frame = {};
                continue;  // keep draining until finish or cancel
            }
            Status<MediaError> s = item.kind == Item::Kind::video ? encodeVideo(item) : encodeAudio(item);
            item.frame = {};
            if (!s) fail(s.error());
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

    void fail(const MediaError& e) {
        qCCritical(logMedia) << "movie writer failed:" << e.detail;
        {
            std::lock_guard g(lock);
            if (status == WriterStatus::writing) {
                status = WriterStatus::failed;
                error = e;
            }
        }
        roomReady.notify_all();
    }

    Status<MediaError> writePackets(AVCodecContext* enc, AVStream* stream) {
        for (;;) {
            int rc = avcodec_receive_packet(enc, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
            if (rc < 0) return mediaError(MediaError::Code::encodingFailed, settings.path, "avcodec_receive_packet", rc);
            av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(output, packet.get());
            if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "av_interleaved_write_frame", rc);
            ++packetsWritten;
        }
    }

    // Converts the BGRA frame into the encoder's picture, scaling to fill when sizes differ.
    bool convertPicture(const Frame& f) {
        AVFrame* dst = video.frame.get();
        if (av_frame_make_writable(dst) < 0) return false;
        const int dw = dst->width, dh = dst->height;
        // Aspect fill: crop the source to the destination's shape, centred.
        int sx = 0, sy = 0, sw = f.width(), sh = f.height();
        if (sw != dw || sh != dh) {
            const double scale = std::max(double(dw) / sw, double(dh) / sh);
            const int cw = std::clamp(int(std::lround(dw / scale)), 1, sw);
            const int ch = std::clamp(int(std::lround(dh / scale)), 1, sh);
            sx = (sw - cw) / 2;
            sy = (sh - ch) / 2;
            sw = cw;
            sh = ch;
        }
        if (!video.sws || video.swsSourceWidth != sw || video.swsSourceHeight != sh) {
            video.sws = makeScaler(sw, sh, AV_PIX_FMT_BGRA, dw, dh, AVPixelFormat(dst->format), SWS_BICUBIC);
            if (!video.sws) return false;
            sws_setColorspaceDetails(video.sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
            video.swsSourceWidth = sw;
            video.swsSourceHeight = sh;
        }
        if (!wrapFrame(video.source.get(), f, sx, sy, sw, sh)) return false;
        const int rc = sws_scale_frame(video.sws.get(), dst, video.source.get());
        av_frame_unref(video.source.get());
        if (rc < 0) return false;
        return true;
    }

    Status<MediaError> encodeVideo(Item& item) {
        if (!video.encoder) return {};
        if (!convertPicture(item.frame)) return failure(MediaError::Code::encodingFailed, "picture conversion");
        item.frame = {};  // the capture's buffer goes back to its pool now
        MediaTime sessionZero;
        {
            std::lock_guard g(lock);
            sessionZero = sessionStart;
        }
        std::int64_t pts = fromMediaTime(item.time - sessionZero, videoTimeBase);
        if (video.lastPts != AV_NOPTS_VALUE && pts <= video.lastPts) pts = video.lastPts + 1;
        return sendPicture(pts);
    }

    // Encodes the converted picture in video.frame at `pts` (stream ticks since the session start).
    Status<MediaError> sendPicture(std::int64_t pts) {
        video.lastPts = pts;
        AVFrame* input = video.frame.get();
        input->pts = pts;
        if (video.hardware) {
            AVFrame* hw = video.hwFrame.get();
            av_frame_unref(hw);
            int rc = av_hwframe_get_buffer(video.encoder->hw_frames_ctx, hw, 0);
            if (rc >= 0) rc = av_hwframe_transfer_data(hw, input, 0);
            if (rc < 0) return mediaError(MediaError::Code::encodingFailed, settings.path, "av_hwframe_transfer_data", rc);
            hw->pts = pts;
            input = hw;
        }
        int rc = avcodec_send_frame(video.encoder.get(), input);
        if (rc < 0) return mediaError(MediaError::Code::encodingFailed, settings.path, "avcodec_send_frame", rc);
        {
            std::lock_guard g(lock);
            ++stats.framesWritten;
        }
        return writePackets(video.encoder.get(), video.stream);
    }

    // When the session ends later than the last frame's own duration reaches, that frame stays
    // on screen until the end: it is sent once more so that the track lasts to the end.
    Status<MediaError> holdLastPictureToSessionEnd() {
        MediaTime start, end;
        {
            std::lock_guard g(lock);
            start = sessionStart;
            end = sessionEnd;
        }
        if (!video.encoder || video.lastPts == AV_NOPTS_VALUE || !end.isValid()) return {};
        const std::int64_t last = fromMediaTime(end - start, videoTimeBase) - video.frameDuration;
        if (last <= video.lastPts) return {};
        if (av_frame_make_writable(video.frame.get()) < 0) return failure(MediaError::Code::encodingFailed, "picture");
        return sendPicture(last);
    }

    // Sends whole encoder frames from the track's FIFO (and, when flushing, the rest).
    Status<MediaError> drainAudio(AudioTrack& t, bool flush) {
        AVFrame* f = t.frame.get();
        while (av_audio_fifo_size(t.fifo.get()) >= t.frameSize ||
               (flush && av_audio_fifo_size(t.fifo.get()) > 0)) {
            const int n = std::min(t.frameSize, av_audio_fifo_size(t.fifo.get()));
            if (av_frame_make_writable(f) < 0) return failure(MediaError::Code::encodingFailed, "audio frame");
            f->nb_samples = n;
            if (av_audio_fifo_read(t.fifo.get(), reinterpret_cast<void**>(f->data), n) < n)
                return failure(MediaError::Code::encodingFailed, "audio fifo");
            f->pts = t.sentSamples;
            t.sentSamples += n;
            int rc = avcodec_send_frame(t.encoder.get(), f);
            f->nb_samples = t.frameSize;
            if (rc < 0) return mediaError(MediaError::Code::encodingFailed, settings.path, "avcodec_send_frame", rc);
            if (auto s = writePackets(t.encoder.get(), t.stream); !s) return s;
        }
        return {};
    }

    // Writes `n` samples of silence into the track's FIFO, encoding as it goes.
    Status<MediaError> writeSilence(AudioTrack& t, std::int64_t n) {
        const AVSampleFormat fmt = t.encoder->sample_fmt;
        const int channels = t.settings.channels;
        constexpr int chunk = 4096;
        const int planes = av_sample_fmt_is_planar(fmt) ? channels : 1;
        const int bytesPerPlane = av_samples_get_buffer_size(nullptr, av_sample_fmt_is_planar(fmt) ? 1 : channels, chunk, fmt, 1);
        if (t.silence.size() < std::size_t(bytesPerPlane) * planes) t.silence.assign(std::size_t(bytesPerPlane) * planes, 0);
        void* data[8] = {};
        for (int p = 0; p < planes; ++p) data[p] = t.silence.data() + std::size_t(p) * bytesPerPlane;
        while (n > 0) {
            const int k = int(std::min<std::int64_t>(n, chunk));
            if (av_audio_fifo_write(t.fifo.get(), data, k) < k) return failure(MediaError::Code::encodingFailed, "audio fifo");
            n -= k;
            if (auto s = drainAudio(t, false); !s) return s;
        }
        return {};
    }

    Status<MediaError> encodeAudio(Item& item) {
        if (item.track < 0 || item.track >= int(audio.size())) return {};
        AudioTrack& t = audio[std::size_t(item.track)];
        const int rate = t.settings.sampleRate;
        MediaTime zero;
        std::int64_t endSamples = -1;
        {
            std::lock_guard g(lock);
            zero = sessionStart;
            if (sessionEnd.isValid()) endSamples = fromMediaTime(sessionEnd - sessionStart, AVRational{1, rate});
        }
        if (!t.swr || t.swrInput != item.format) {
            AVChannelLayout in{}, out{};
            av_channel_layout_default(&in, item.format.channels);
            av_channel_layout_default(&out, t.settings.channels);
            MediaError error;
            t.swr = makeResampler(in, avSampleFormat(item.format.sampleFormat), item.format.sampleRate, out,
                                  t.encoder->sample_fmt, rate, error, settings.path);
            if (!t.swr) return MediaError{MediaError::Code::encodingFailed, settings.path, error.detail};
            t.swrInput = item.format;
        }
        // Convert into the scratch buffer.
        const AVSampleFormat fmt = t.encoder->sample_fmt;
        const int channels = t.settings.channels;
        const int maxOut = swr_get_out_samples(t.swr.get(), item.frameCount) + 16;
        const bool planar = av_sample_fmt_is_planar(fmt);
        const int planes = planar ? channels : 1;
        const int bytesPerPlane = av_samples_get_buffer_size(nullptr, planar ? 1 : channels, maxOut, fmt, 1);
        if (t.scratch.size() < std::size_t(bytesPerPlane) * planes) t.scratch.resize(std::size_t(bytesPerPlane) * planes);
        std::uint8_t* outData[8] = {};
        for (int p = 0; p < planes; ++p) outData[p] = t.scratch.data() + std::size_t(p) * bytesPerPlane;
        const std::uint8_t* inData[1] = {item.bytes.data()};
        const std::int64_t delayBefore = swr_get_delay(t.swr.get(), rate);  // samples still inside the resampler
        const int produced = swr_convert(t.swr.get(), outData, maxOut, inData, item.frameCount);
        if (produced < 0) return mediaError(MediaError::Code::encodingFailed, settings.path, "swr_convert", produced);

        // Where these samples belong on the track.
        std::int64_t at = fromMediaTime(item.time - zero, AVRational{1, rate});
        at -= delayBefore;
        const std::int64_t jitter = std::int64_t(soundJitterSeconds * rate);
        int skip = 0;
        if (endSamples >= 0) at = std::min(at, endSamples);
        if (!t.started) {
            t.started = true;
            if (at > 0) {
                if (auto s = writeSilence(t, at); !s) return s;
            } else {
                skip = int(std::min<std::int64_t>(-at, produced));
            }
            t.nextSample = std::max<std::int64_t>(at, 0);
        } else if (at > t.nextSample + jitter) {
            if (auto s = writeSilence(t, at - t.nextSample); !s) return s;
            t.nextSample = at;
        } else if (at < t.nextSample - jitter) {
            skip = int(std::min<std::int64_t>(t.nextSample - at, produced));
        }
        int keep = produced - skip;
        if (endSamples >= 0) keep = int(std::clamp<std::int64_t>(endSamples - t.nextSample, 0, keep));
        if (keep > 0) {
            const int bytesPerSample = av_get_bytes_per_sample(fmt) * (planar ? 1 : channels);
            void* data[8] = {};
            for (int p = 0; p < planes; ++p) data[p] = outData[p] + std::size_t(skip) * bytesPerSample;
            if (av_audio_fifo_write(t.fifo.get(), data, keep) < keep) return failure(MediaError::Code::encodingFailed, "audio fifo");
            t.nextSample += keep;
        }
        return drainAudio(t, false);
    }

    Status<MediaError> finishWriting() {
        if (auto s = holdLastPictureToSessionEnd(); !s) return s;
        // Flush the encoders.
        if (video.encoder) {
            int rc = avcodec_send_frame(video.encoder.get(), nullptr);
            if (rc < 0 && rc != AVERROR_EOF) return mediaError(MediaError::Code::encodingFailed, settings.path, "flush", rc);
            if (auto s = writePackets(video.encoder.get(), video.stream); !s) return s;
        }
        for (AudioTrack& t : audio) {
            if (auto s = drainAudio(t, true); !s) return s;
            avcodec_send_frame(t.encoder.get(), nullptr);
            if (auto s = writePackets(t.encoder.get(), t.stream); !s) return s;
        }
        int rc = av_write_trailer(output);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "av_write_trailer", rc);
        rc = avio_closep(&output->pb);
        outputOpen = false;
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "avio_close", rc);
        closeOutput();
        if (settings.crashSafe) return rewriteAsPlainMovie();
        return {};
    }

    // Copies the fragmented movie's packets into a plain movie beside it, then renames it over.
    Status<MediaError> rewriteAsPlainMovie() {
        const QFileInfo info(settings.path);
        const QString temp = info.dir().filePath(QStringLiteral(".%1.%2.tmp").arg(info.fileName(), QString::fromStdString(Uuid::create().toString())));
        // With the index in front: room for it is reserved before the media data, so the copy
        // is written once. Should the estimate be short, the muxer's own second pass moves the
        // data behind the index instead.
        const std::int64_t reserve = settings.optimizeForNetworkUse ? 64 * 1024 + bytesPerIndexedSample * packetsWritten : 0;
        auto s = remux(settings.path, temp, reserve);
        if (!s && reserve > 0) {
            qCDebug(logMedia) << "reserved index room too small; moving the media data instead";
            QFile::remove(temp);
            s = remux(settings.path, temp, 0);
        }
        if (!s) {
            QFile::remove(temp);
            return s;
        }
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(settings.path).constData()) != 0) {
            QFile::remove(temp);
            return failure(MediaError::Code::writingFailed, QStringLiteral("rename: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        return {};
    }

    // `reserveIndexBytes` > 0: room for the index before the media data; 0: a plain copy, with
    // the index moved to the front afterwards when optimising for network use.
    Status<MediaError> remux(const QString& from, const QString& to, std::int64_t reserveIndexBytes) {
        auto in = openInput(from);
        if (!in.context) return MediaError{MediaError::Code::writingFailed, settings.path, in.error.detail};
        if (auto created = files::createExclusively(to); !created)
            return failure(MediaError::Code::writingFailed, created.error().detail);
        const QByteArray local = QFile::encodeName(to);
        AVFormatContext* out = nullptr;
        const char* format = settings.fileType == MovieFileType::quickTime ? "mov" : "mp4";
        int rc = avformat_alloc_output_context2(&out, nullptr, format, local.constData());
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "avformat_alloc_output_context2", rc);
        struct OutCloser {
            AVFormatContext* c;
            ~OutCloser() {
                if (c->pb) avio_closep(&c->pb);
                avformat_free_context(c);
            }
        } closer{out};
        AVFormatContext* src = in.context.get();
        for (unsigned i = 0; i < src->nb_streams; ++i) {
            AVStream* st = avformat_new_stream(out, nullptr);
            if (!st) return failure(MediaError::Code::writingFailed, "avformat_new_stream");
            // Same container family on both sides: the sample entry tags (hvc1, apcn, ...) stay.
            avcodec_parameters_copy(st->codecpar, src->streams[i]->codecpar);
            st->time_base = src->streams[i]->time_base;
            st->avg_frame_rate = src->streams[i]->avg_frame_rate;
        }
        rc = avio_open(&out->pb, local.constData(), AVIO_FLAG_WRITE);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "avio_open", rc);
        AVDictionary* opts = nullptr;
        if (reserveIndexBytes > 0) av_dict_set_int(&opts, "moov_size", reserveIndexBytes, 0);
        else if (settings.optimizeForNetworkUse) av_dict_set(&opts, "movflags", "faststart", 0);
        rc = avformat_write_header(out, &opts);
        av_dict_free(&opts);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "avformat_write_header", rc);
        AVPacket* pkt = packet.get();
        for (;;) {
            rc = av_read_frame(src, pkt);
            if (rc == AVERROR_EOF) break;
            if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "av_read_frame", rc);
            AVStream* is = src->streams[pkt->stream_index];
            AVStream* os = out->streams[pkt->stream_index];
            av_packet_rescale_ts(pkt, is->time_base, os->time_base);
            pkt->pos = -1;
            rc = av_interleaved_write_frame(out, pkt);
            if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "av_interleaved_write_frame", rc);
        }
        rc = av_write_trailer(out);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "av_write_trailer", rc);
        rc = avio_closep(&out->pb);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, settings.path, "avio_close", rc);
        return {};
    }
};

MovieWriter::MovieWriter(MovieWriterSettings settings) : d(std::make_unique<Impl>(std::move(settings))) {
    initialize();
}

MovieWriter::~MovieWriter() {
    bool abandoned;
    {
        std::lock_guard g(d->lock);
        abandoned = (d->status == WriterStatus::writing || d->status == WriterStatus::failed) && !d->finishQueued;
    }
    if (abandoned) cancel();
    if (d->thread.joinable()) {
        if (std::this_thread::get_id() == d->threadId) d->thread.detach();
        else d->thread.join();
    }
}

Status<MediaError> MovieWriter::start() {
    {
        std::lock_guard g(d->lock);
        if (d->status != WriterStatus::idle) return d->failure(MediaError::Code::notWriting, "started twice");
    }
    auto s = d->start();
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
    d->thread = std::thread([impl = d.get()] { impl->run(); });
    d->threadId = d->thread.get_id();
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
    if (frame.isNull() || !d->settings.video) return false;
    std::unique_lock g(d->lock);
    auto dropped = [&] {
        ++d->stats.droppedFrames;
        return false;
    };
    if (d->status != WriterStatus::writing || d->finishQueued || d->cancelRequested) return false;
    if (!d->sessionStart.isValid() || time < d->sessionStart) return false;
    if (d->sessionEnd.isValid() && time > d->sessionEnd) return false;
    if (d->lastQueuedVideo.isValid() && time <= d->lastQueuedVideo) return dropped();
    if (!d->waitForRoom(g, true)) return d->settings.realTime ? dropped() : false;
    Item& slot = d->pushSlot();
    slot.kind = Item::Kind::video;
    slot.frame = frame;
    slot.time = time;
    ++d->queuedVideo;
    d->lastQueuedVideo = time;
    g.unlock();
    d->workReady.notify_one();
    return true;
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
    if (!d->waitForRoom(g, false)) {
        if (d->settings.realTime) ++d->stats.droppedAudioBuffers;
        return false;
    }
    Item& slot = d->pushSlot();
    slot.kind = Item::Kind::audio;
    slot.track = track;
    slot.format = pcm.format;
    slot.frameCount = pcm.frameCount;
    slot.time = pcm.time;
    slot.frame = {};
    const std::size_t bytes = std::size_t(pcm.frameCount) * pcm.format.bytesPerFrame();
    slot.bytes.resize(bytes);
    std::memcpy(slot.bytes.data(), pcm.data, bytes);
    ++d->queuedAudio;
    g.unlock();
    d->workReady.notify_one();
    return true;
}

bool MovieWriter::isReadyForMoreMediaData() const {
    std::lock_guard g(d->lock);
    return d->status == WriterStatus::writing && !d->finishQueued && !d->cancelRequested &&
           d->queuedVideo < std::max(1, d->settings.videoQueueCapacity);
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
        // The finish item always fits: the ring has one slot beyond both capacities.
        Item& slot = d->pushSlot();
        slot.kind = Item::Kind::finish;
        slot.frame = {};
    }
    d->workReady.notify_one();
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
    d->roomReady.notify_all();
    if (d->thread.joinable() && std::this_thread::get_id() != d->threadId) d->thread.join();
    std::function<void(Status<MediaError>)> done;
    {
        std::lock_guard g(d->lock);
        d->status = WriterStatus::cancelled;
        done = std::move(d->completion);
        d->count = 0;
        d->queuedVideo = d->queuedAudio = 0;
        for (Item& item : d->ring) item.frame = {};
    }
    if (std::this_thread::get_id() != d->threadId) {
        d->closeOutput();
        d->video = VideoTrack{};
        d->audio.clear();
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

} // namespace tessary
