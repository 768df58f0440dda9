#include "platform/media/MovieRemux.h"

#include "platform/core/Uuid.h"
#include "platform/files/Files.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/MediaLog.h"
#include "platform/media/RewriteTempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tessary {

using namespace ffmpeg;

namespace {

// Index bytes one sample can take in a plain movie (size, time, composition offset, chunk
// offset and sync entries), generously.
constexpr std::int64_t bytesPerIndexedSample = 32;

}  // namespace

Status<MediaError> MovieRemux::rewriteAsPlainMovie(std::int64_t packetCount) {
    // Claimed while written, so the clean-up of left-overs leaves it alone, and named within
    // the file-system limit whatever the movie's name.
    auto temp = RewriteTempFile::create(m_path);
    if (!temp) return failure(MediaError::Code::writingFailed, temp.error().detail);
    const std::int64_t reserve = m_indexInFront ? 64 * 1024 + bytesPerIndexedSample * packetCount : 0;
    auto s = copyInto(temp->path(), reserve);
    if (!s && reserve > 0) {
        qCDebug(logMedia) << "reserved index room too small; moving the media data instead";
        s = copyInto(temp->path(), 0);
    }
    if (!s) return s;  // the hidden file goes with `temp`
    // Flushed before it takes the movie's place, and the folder after.
    if (auto committed = temp->commit(); !committed)
        return failure(MediaError::Code::writingFailed, QStringLiteral("rename: %1").arg(committed.error().detail));
    return {};
}

Status<MediaError> MovieRemux::copyInto(const QString& to, std::int64_t reserveIndexBytes) {
    auto in = openInput(m_path);
    if (!in.context) return MediaError{MediaError::Code::writingFailed, m_path, in.error.detail};
    // `to` exists already, made and claimed by the caller; opening it for writing empties it.
    const QByteArray local = QFile::encodeName(to);
    AVFormatContext* out = nullptr;
    const char* format = m_fileType == MovieFileType::quickTime ? "mov" : "mp4";
    int rc = avformat_alloc_output_context2(&out, nullptr, format, local.constData());
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avformat_alloc_output_context2", rc);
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
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avio_open", rc);
    AVDictionary* opts = nullptr;
    if (reserveIndexBytes > 0) av_dict_set_int(&opts, "moov_size", reserveIndexBytes, 0);
    else if (m_indexInFront) av_dict_set(&opts, "movflags", "faststart", 0);
    rc = avformat_write_header(out, &opts);
    av_dict_free(&opts);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avformat_write_header", rc);
    // A fragment's last picture is read without its length, which the writer takes from the
    // next picture's time; for the track's very last one it would guess from the average frame
    // rate, which skipped frames lower, and the movie would outlast its take. So each video
    // track's newest packet waits for the next, and the last one lasts the track's usual frame
    // period (the median time between its pictures).
    struct VideoTrack {
        PacketPtr held;
        std::vector<std::int64_t> periods;
    };
    std::vector<VideoTrack> video(src->nb_streams);
    const auto write = [&](AVPacket* p) -> Status<MediaError> {
        AVStream* is = src->streams[p->stream_index];
        AVStream* os = out->streams[p->stream_index];
        av_packet_rescale_ts(p, is->time_base, os->time_base);
        p->pos = -1;
        const int written = av_interleaved_write_frame(out, p);
        if (written < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_interleaved_write_frame", written);
        return {};
    };
    PacketPtr packet(av_packet_alloc());
    AVPacket* pkt = packet.get();
    for (;;) {
        rc = av_read_frame(src, pkt);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_read_frame", rc);
        if (src->streams[pkt->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            if (auto s = write(pkt); !s) return s;
            continue;
        }
        VideoTrack& track = video[std::size_t(pkt->stream_index)];
        if (!track.held) {
            track.held.reset(av_packet_alloc());
            if (!track.held) return failure(MediaError::Code::writingFailed, "av_packet_alloc");
        } else if (AVPacket* last = track.held.get(); last->size > 0) {
            if (last->dts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && pkt->dts > last->dts)
                track.periods.push_back(pkt->dts - last->dts);
            if (auto s = write(last); !s) return s;
        }
        av_packet_move_ref(track.held.get(), pkt);
    }
    for (VideoTrack& track : video) {
        AVPacket* last = track.held.get();
        if (!last || last->size <= 0) continue;
        if (last->duration <= 0 && !track.periods.empty()) {
            auto middle = track.periods.begin() + std::ptrdiff_t(track.periods.size() / 2);
            std::nth_element(track.periods.begin(), middle, track.periods.end());
            last->duration = *middle;
        }
        if (auto s = write(last); !s) return s;
    }
    rc = av_write_trailer(out);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_write_trailer", rc);
    rc = avio_closep(&out->pb);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avio_close", rc);
    return {};
}

}  // namespace tessary
