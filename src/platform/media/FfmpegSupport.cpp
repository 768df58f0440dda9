#include "platform/media/FfmpegSupport.h"

#include "platform/media/MediaLog.h"
#include "platform/media/MovieBoxCheck.h"
#include "platform/media/OpeningTrial.h"
#include "platform/media/ReadStop.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace tessary::ffmpeg {

namespace {

// FFmpeg's own messages go to our log: warnings and errors at debug level (the caller reports
// failures itself with a fixed message), everything chattier is dropped.
void logCallback(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING || !logMedia().isDebugEnabled()) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &prefix);
    qCDebug(logMedia) << "ffmpeg:" << QString::fromUtf8(line).trimmed();
}

// What the reads of a file opened by openInput obey: the opening thread's stop, and while the
// file is being opened, a time limit. The demuxer asks before each read from the file.
struct ReadGuard {
    using Clock = std::chrono::steady_clock;
    QString path;
    std::shared_ptr<const std::atomic_bool> stop;
    Clock::time_point deadline = Clock::time_point::max();
    bool timedOut = false;  // a read was refused for the time limit
    bool stopLogged = false;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    static int interrupts(void* opaque) {
        auto* guard = static_cast<ReadGuard*>(opaque);
        if (guard->stopped()) {
            if (!std::exchange(guard->stopLogged, true)) qCInfo(logMedia) << "a read was stopped:" << guard->path;
            return 1;
        }
        if (Clock::now() > guard->deadline) guard->timedOut = true;
        return guard->timedOut ? 1 : 0;
    }
};

const ReadGuard* guardOf(const AVFormatContext* c) {
    return c && c->interrupt_callback.callback == &ReadGuard::interrupts ? static_cast<const ReadGuard*>(c->opaque) : nullptr;
}

}  // namespace

void FormatInputDeleter::operator()(AVFormatContext* c) const {
    const ReadGuard* guard = guardOf(c);
    avformat_close_input(&c);
    delete guard;
}

void initialize() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logCallback); });
}

QString errorText(const char* what, int averror) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, buf, sizeof buf);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(buf));
}

MediaError mediaError(MediaError::Code code, const QString& path, const char* what, int averror) {
    return MediaError{code, path, errorText(what, averror)};
}

InputOpen openInput(const QString& path) {
    initialize();
    InputOpen result;
    const QByteArray local = QFile::encodeName(path);
    struct stat info {};
    if (::stat(local.constData(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        result.error = MediaError{MediaError::Code::cannotOpen, path,
                                  missing ? QStringLiteral("no such file") : QString::fromLocal8Bit(strerror(errno))};
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = MediaError{MediaError::Code::cannotOpen, path, QStringLiteral("a folder")};
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = MediaError{MediaError::Code::notMedia, path, QStringLiteral("not a regular file")};
        return result;
    }
    const MovieBoxCheck::Look look = MovieBoxCheck::look(path);
    if (look.damage) {
        result.error = MediaError{MediaError::Code::damaged, path, *look.damage};
        return result;
    }

    // A long recording's opening takes longer in proportion to what its index holds, here as in
    // the trial.
    const OpeningTrial::Limits limits = OpeningTrial::limitsFor(look.indexedSamples);
    const std::chrono::milliseconds timeLimit(std::int64_t(openingLimitMs) * limits.processorSeconds);
    auto guard = std::make_unique<ReadGuard>();
    guard->path = path;
    guard->stop = ReadStop::current();
    // The opening itself obeys neither the stop nor the time limit while the demuxer builds its
    // index, and it allocates by what the file declares: it is tried where limits hold it first.
    const auto trial = OpeningTrial::run(path, guard->stop, timeLimit, limits);
    if (trial.outcome == OpeningTrial::Verdict::Outcome::stopped) {
        qCInfo(logMedia) << "a read was stopped:" << path;
        result.error = readStoppedError(path);
        return result;
    }
    if (trial.outcome == OpeningTrial::Verdict::Outcome::beyond) {
        result.error = MediaError{MediaError::Code::damaged, path, trial.reason};
        return result;
    }
    // Nothing is known of the file: it is not opened now, and tried again at its next opening.
    if (trial.outcome == OpeningTrial::Verdict::Outcome::undecided) {
        result.error = MediaError{MediaError::Code::cannotOpen, path, trial.reason};
        return result;
    }
    guard->deadline = ReadGuard::Clock::now() + timeLimit;
    const auto failure = [&path, timeLimit](const ReadGuard& g, const char* what, int rc) {
        if (g.stopped()) return readStoppedError(path);
        if (g.timedOut)
            return MediaError{MediaError::Code::notMedia, path,
                              QStringLiteral("%1: took longer than %2 ms").arg(QLatin1String(what)).arg(timeLimit.count())};
        const bool unreadable = rc == AVERROR(EACCES) || rc == AVERROR(ENOENT);
        return mediaError(unreadable ? MediaError::Code::cannotOpen : MediaError::Code::notMedia, path, what, rc);
    };
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        result.error = MediaError{MediaError::Code::cannotOpen, path, QStringLiteral("no memory for the demuxer")};
        return result;
    }
    raw->interrupt_callback = AVIOInterruptCB{&ReadGuard::interrupts, guard.get()};
    raw->opaque = guard.get();
    // On failure the demuxer frees the context; the guard is still ours then.
    int rc = avformat_open_input(&raw, local.constData(), nullptr, nullptr);
    if (rc < 0) {
        result.error = failure(*guard, "avformat_open_input", rc);
        return result;
    }
    ReadGuard& opened = *guard.release();  // the context's now: FormatInputDeleter frees it
    InputPtr context(raw);
    rc = avformat_find_stream_info(context.get(), nullptr);
    // The stream-info pass takes a failed read for the end of the file: a stop or the limit
    // may show in the guard alone.
    if (rc < 0 || opened.stopped() || opened.timedOut) {
        result.error = failure(opened, "avformat_find_stream_info", rc);
        return result;
    }
    opened.deadline = ReadGuard::Clock::time_point::max();
    // Random bytes can pass for a raw stream of some format; a file counts as media only with a
    // picture of some size or sound with a rate and channels.
    bool anyMedia = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* p = context->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->width > 0 && p->height > 0) anyMedia = true;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->ch_layout.nb_channels > 0) anyMedia = true;
    }
    if (!anyMedia) {
        result.error = MediaError{MediaError::Code::notMedia, path, QStringLiteral("no picture or sound stream")};
        return result;
    }
    double declared = context->duration != AV_NOPTS_VALUE ? double(context->duration) / AV_TIME_BASE : 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        const double start = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) * av_q2d(s->time_base) : 0;
        const double length = s->duration != AV_NOPTS_VALUE ? double(s->duration) * av_q2d(s->time_base) : 0;
        declared = std::max(declared, start + length);
    }
    if (!(declared <= longestMovieSeconds)) {
        result.error = MediaError{
            MediaError::Code::damaged, path,
            QStringLiteral("it declares a length of %1 s, longer than any recording").arg(declared, 0, 'f', 0)};
        return result;
    }
    result.context = std::move(context);
    return result;
}

bool readStopped(const AVFormatContext* input) {
    const ReadGuard* guard = guardOf(input);
    return guard && guard->stopped();
}

MediaError readStoppedError(const QString& path) {
    return MediaError{MediaError::Code::cancelled, path, QStringLiteral("the read was stopped")};
}

int findStream(AVFormatContext* context, AVMediaType kind, int trackId) {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        if (s->codecpar->codec_type != kind) continue;
        if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        if (trackId == 0 || s->id == trackId) return int(i);
    }
    return -1;
}

CodecPtr openDecoder(AVStream* stream, int threads, MediaError& error, const QString& path) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = MediaError{MediaError::Code::decodingFailed, path,
                           QStringLiteral("no decoder for %1").arg(QLatin1String(avcodec_get_name(stream->codecpar->codec_id)))};
        return {};
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (rc < 0) {
        error = mediaError(MediaError::Code::decodingFailed, path, "avcodec_parameters_to_context", rc);
        return {};
    }
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        error = mediaError(MediaError::Code::decodingFailed, path, "avcodec_open2", rc);
        return {};
    }
    return ctx;
}

MediaTime toMediaTime(std::int64_t ts, AVRational timeBase) {
    if (ts == AV_NOPTS_VALUE || timeBase.den <= 0) return MediaTime::invalid();
    // Keep the container's ticks exactly when the time base is 1/N.
    if (timeBase.num == 1 && timeBase.den <= 0x7fffffff) return {ts, std::int32_t(timeBase.den)};
    return {av_rescale_q(ts, timeBase, AVRational{1, 90000}), 90000};
}

std::int64_t fromMediaTime(MediaTime time, AVRational timeBase) {
    if (!time.isValid()) return AV_NOPTS_VALUE;
    return av_rescale_q_rnd(time.value, AVRational{1, time.timescale}, timeBase,
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int swsColorspace(AVColorSpace space, int height) {
    switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool wrapFrame(AVFrame* out, const Frame& frame, int x, int y, int width, int height) {
    av_frame_unref(out);
    if (frame.isNull() || x < 0 || y < 0 || x + width > frame.width() || y + height > frame.height()) return false;
    std::uint8_t* start = frame.pixel(x, y);
    const std::size_t bytes = std::size_t(frame.stride()) * (height - 1) + std::size_t(width) * Frame::bytesPerPixel;
    out->buf[0] = av_buffer_create(
        start, bytes, [](void*, std::uint8_t*) {}, nullptr, 0);
    if (!out->buf[0]) return false;
    out->data[0] = start;
    out->linesize[0] = frame.stride();
    out->width = width;
    out->height = height;
    out->format = AV_PIX_FMT_BGRA;
    return true;
}

SwsPtr makeScaler(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight, AVPixelFormat dstFormat,
                  int flags, int threads) {
    SwsPtr sws(sws_alloc_context());
    if (!sws) return {};
    SwsContext* c = sws.get();
    av_opt_set_int(c, "srcw", srcWidth, 0);
    av_opt_set_int(c, "srch", srcHeight, 0);
    av_opt_set_int(c, "src_format", srcFormat, 0);
    av_opt_set_int(c, "dstw", dstWidth, 0);
    av_opt_set_int(c, "dsth", dstHeight, 0);
    av_opt_set_int(c, "dst_format", dstFormat, 0);
    av_opt_set_int(c, "sws_flags", flags, 0);
    // Small pictures are not worth the hand-over to other threads.
    // av_cpu_count() honours the process's CPU affinity, as the encoders' own thread counts do.
    if (threads <= 0) threads = srcWidth * srcHeight >= 1280 * 720 ? std::clamp(av_cpu_count(), 1, 4) : 1;
    av_opt_set_int(c, "threads", threads, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) return {};
    return sws;
}

SwrPtr makeResampler(const AVChannelLayout& in, AVSampleFormat inFormat, int inRate, const AVChannelLayout& out,
                     AVSampleFormat outFormat, int outRate, MediaError& error, const QString& path) {
    SwrContext* raw = nullptr;
    // FFmpeg 5.1 takes the layouts by non-const pointer but only reads them.
    int rc = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&out), outFormat, outRate,
                                 const_cast<AVChannelLayout*>(&in), inFormat, inRate, 0, nullptr);
    SwrPtr swr(raw);
    if (rc >= 0 && in.nb_channels == 2 && out.nb_channels == 1) {
        const double half[2] = {0.5, 0.5};
        rc = swr_set_matrix(raw, half, 1);
    }
    if (rc >= 0) rc = swr_init(raw);
    if (rc < 0) {
        error = mediaError(MediaError::Code::decodingFailed, path, "swr_init", rc);
        return {};
    }
    return swr;
}

AVSampleFormat avSampleFormat(SampleFormat f) { return f == SampleFormat::int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT; }

void setYuvToRgbDetails(SwsContext* sws, AVColorSpace space, AVColorRange range, int height) {
    const int* src = sws_getCoefficients(swsColorspace(space, height));
    const int* dst = sws_getCoefficients(SWS_CS_DEFAULT);
    const int srcFull = range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(sws, src, srcFull, dst, 1, 0, 1 << 16, 1 << 16);
}

bool decodeNextFrame(AVFormatContext* input, const AVStream* stream, AVCodecContext* decoder, AVPacket* packet,
                     AVFrame* frame, bool& flushing, const QString& path, MediaError& error) {
    for (;;) {
        int rc = avcodec_receive_frame(decoder, frame);
        if (rc >= 0) return true;
        if (rc == AVERROR_EOF) return false;
        // A damaged packet (a file cut short mid-packet) is skipped, as when sending it: with
        // frame threads its failure only shows here.
        if (rc == AVERROR_INVALIDDATA) continue;
        if (rc != AVERROR(EAGAIN)) {
            error = mediaError(MediaError::Code::decodingFailed, path, "avcodec_receive_frame", rc);
            return false;
        }
        if (flushing) return false;
        for (;;) {
            rc = av_read_frame(input, packet);
            // A stopped read is no end of the file: its reader must not take what it has
            // decoded so far for the whole.
            if (rc < 0 && readStopped(input)) {
                error = readStoppedError(path);
                return false;
            }
            if (rc < 0) {
                avcodec_send_packet(decoder, nullptr);
                flushing = true;
                break;
            }
            if (packet->stream_index != stream->index) {
                av_packet_unref(packet);
                continue;
            }
            rc = avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                error = mediaError(MediaError::Code::decodingFailed, path, "avcodec_send_packet", rc);
                return false;
            }
            break;
        }
    }
}

}  // namespace tessary::ffmpeg
