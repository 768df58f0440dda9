#include "platform/media/MovieRemux.h"

#include "platform/core/Uuid.h"
#include "platform/files/Files.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/MediaLog.h"
#include "platform/media/RewriteTempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    PacketPtr packet(av_packet_alloc());
    AVPacket* pkt = packet.get();
    for (;;) {
        rc = av_read_frame(src, pkt);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_read_frame", rc);
        AVStream* is = src->streams[pkt->stream_index];
        AVStream* os = out->streams[pkt->stream_index];
        av_packet_rescale_ts(pkt, is->time_base, os->time_base);
        pkt->pos = -1;
        rc = av_interleaved_write_frame(out, pkt);
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_interleaved_write_frame", rc);
    }
    rc = av_write_trailer(out);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_write_trailer", rc);
    rc = avio_closep(&out->pb);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avio_close", rc);
    return {};
}

}  // namespace tessary
