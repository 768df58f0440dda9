#include "platform/media/MovieMuxer.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace tessary {

using namespace ffmpeg;

namespace {

// A fragment of the crash-safe movie is closed at every key frame and at least this often: a
// killed recording loses what had not reached the disk, at most this much and the few frames in
// the encoder and the interleaving queue, well under a second in all.
constexpr int fragmentMicroseconds = 500'000;

}  // namespace

Status<MediaError> MovieMuxer::create(MovieFileType type) {
    const QByteArray local = QFile::encodeName(m_path);
    const char* format = type == MovieFileType::quickTime ? "mov" : "mp4";
    const int rc = avformat_alloc_output_context2(&m_output, nullptr, format, local.constData());
    if (rc < 0 || !m_output)
        return mediaError(MediaError::Code::cannotCreateFile, m_path, "avformat_alloc_output_context2", rc);
    return {};
}

bool MovieMuxer::wantsGlobalHeader() const { return m_output->oformat->flags & AVFMT_GLOBALHEADER; }

AVStream* MovieMuxer::newStream() { return avformat_new_stream(m_output, nullptr); }

Status<MediaError> MovieMuxer::open(bool crashSafe, bool optimizeForNetworkUse) {
    const QByteArray local = QFile::encodeName(m_path);
    int rc = avio_open(&m_output->pb, local.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return mediaError(MediaError::Code::cannotCreateFile, m_path, "avio_open", rc);
    m_open = true;
    // A track that gets nothing for a while (a stalled microphone) must not hold the others
    // back in the interleaving queue for long: that would undo the crash safety.
    m_output->max_interleave_delta = 1'000'000;
    AVDictionary* opts = nullptr;
    if (crashSafe) {
        // Every fragment is complete on disk once written: the packets are flushed through.
        // The movie header waits for the first fragment (delay_moov) so that it can carry
        // the edit lists of each track's start (B-frame reordering, AAC priming).
        av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_dict_set_int(&opts, "frag_duration", fragmentMicroseconds, 0);
        m_output->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    } else if (optimizeForNetworkUse) {
        av_dict_set(&opts, "movflags", "faststart", 0);
    }
    rc = avformat_write_header(m_output, &opts);
    av_dict_free(&opts);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avformat_write_header", rc);
    m_packet.reset(av_packet_alloc());
    m_firstFragmentPending = crashSafe;
    m_handedTimes.assign(m_output->nb_streams, {NAN, NAN});
    return {};
}

// The movie header waits for the first fragment, which would otherwise close only at the second
// key frame (2 s in): a recording killed before then left an empty file. So the first fragment
// is cut as soon as the interleaving has passed every track's first packet into it: when each
// track has handed over media later than the latest track's first.
void MovieMuxer::noteForFirstFragment(int stream, double dtsSeconds) {
    if (stream < 0 || std::size_t(stream) >= m_handedTimes.size() || std::isnan(dtsSeconds)) return;
    auto& [first, last] = m_handedTimes[std::size_t(stream)];
    if (std::isnan(first)) first = dtsSeconds;
    last = dtsSeconds;
    double latestFirst = -INFINITY, earliestLast = INFINITY;
    for (const auto& [f, l] : m_handedTimes) {
        if (std::isnan(f)) return;
        latestFirst = std::max(latestFirst, f);
        earliestLast = std::min(earliestLast, l);
    }
    if (earliestLast <= latestFirst) return;
    m_firstFragmentPending = false;
    // The first flush writes the delayed header only, the second the fragment it held back.
    av_write_frame(m_output, nullptr);
    av_write_frame(m_output, nullptr);
}

Status<MediaError> MovieMuxer::writePackets(AVCodecContext* encoder, AVStream* stream) {
    std::lock_guard guard(m_lock);
    if (!m_open) return MediaError{MediaError::Code::writingFailed, m_path, "the movie is closed"};
    const std::size_t index = std::size_t(stream->index);
    for (;;) {
        int rc = avcodec_receive_packet(encoder, m_packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return mediaError(MediaError::Code::encodingFailed, m_path, "avcodec_receive_packet", rc);
        av_packet_rescale_ts(m_packet.get(), encoder->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // A held packet's true length is known now: up to this one.
        if (index < m_held.size() && m_held[index] && m_held[index]->size > 0) {
            AVPacket* held = m_held[index].get();
            if (held->dts != AV_NOPTS_VALUE && m_packet->dts != AV_NOPTS_VALUE && m_packet->dts > held->dts)
                held->duration = m_packet->dts - held->dts;
            if (auto written = write(held); !written.ok()) return written;
        }
        // The first fragment's last sample of a track lasts as long as its packet says, and the
        // next fragment starts where that ends. A picture source skips frames, so until that
        // early cut each video packet waits for the next one to give its true length; otherwise
        // the first picture after a skipped one would be moved earlier in time.
        if (m_firstFragmentPending && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (m_held.size() <= index) m_held.resize(index + 1);
            if (!m_held[index]) m_held[index].reset(av_packet_alloc());
            av_packet_move_ref(m_held[index].get(), m_packet.get());
            continue;
        }
        if (auto written = write(m_packet.get()); !written.ok()) return written;
    }
}

Status<MediaError> MovieMuxer::write(AVPacket* packet) {
    const AVStream* stream = m_output->streams[packet->stream_index];
    const double dts = packet->dts == AV_NOPTS_VALUE ? NAN : double(packet->dts) * av_q2d(stream->time_base);
    const int index = packet->stream_index;
    // Takes the packet's data: the packet is blank afterwards.
    const int rc = av_interleaved_write_frame(m_output, packet);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_interleaved_write_frame", rc);
    ++m_packetsWritten;
    if (m_firstFragmentPending) noteForFirstFragment(index, dts);
    return {};
}

Status<MediaError> MovieMuxer::finish() {
    std::lock_guard guard(m_lock);
    if (!m_open) return MediaError{MediaError::Code::writingFailed, m_path, "the movie is closed"};
    // Packets still held keep the length their encoder gave them.
    for (ffmpeg::PacketPtr& held : m_held)
        if (held && held->size > 0)
            if (auto written = write(held.get()); !written.ok()) return written;
    int rc = av_write_trailer(m_output);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_write_trailer", rc);
    rc = avio_closep(&m_output->pb);
    m_open = false;
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avio_close", rc);
    closeLocked();
    return {};
}

void MovieMuxer::close() {
    std::lock_guard guard(m_lock);
    closeLocked();
}

void MovieMuxer::closeLocked() {
    if (!m_output) return;
    if (m_open) avio_closep(&m_output->pb);
    m_open = false;
    avformat_free_context(m_output);
    m_output = nullptr;
}

}  // namespace tessary
