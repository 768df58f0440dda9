#include "platform/media/MovieMuxer.h"

#include <QFile>

namespace tessary {

using namespace ffmpeg;

namespace {

// A fragment of the crash-safe movie is closed at every key frame and at least this often.
constexpr int fragmentMicroseconds = 2'000'000;

} // namespace

Status<MediaError> MovieMuxer::create(MovieFileType type) {
    const QByteArray local = QFile::encodeName(m_path);
    const char* format = type == MovieFileType::quickTime ? "mov" : "mp4";
    const int rc = avformat_alloc_output_context2(&m_output, nullptr, format, local.constData());
    if (rc < 0 || !m_output) return mediaError(MediaError::Code::cannotCreateFile, m_path, "avformat_alloc_output_context2", rc);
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
    return {};
}

Status<MediaError> MovieMuxer::writePackets(AVCodecContext* encoder, AVStream* stream) {
    for (;;) {
        int rc = avcodec_receive_packet(encoder, m_packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return mediaError(MediaError::Code::encodingFailed, m_path, "avcodec_receive_packet", rc);
        av_packet_rescale_ts(m_packet.get(), encoder->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(m_output, m_packet.get());
        if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_interleaved_write_frame", rc);
        ++m_packetsWritten;
    }
}

Status<MediaError> MovieMuxer::finish() {
    int rc = av_write_trailer(m_output);
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "av_write_trailer", rc);
    rc = avio_closep(&m_output->pb);
    m_open = false;
    if (rc < 0) return mediaError(MediaError::Code::writingFailed, m_path, "avio_close", rc);
    close();
    return {};
}

void MovieMuxer::close() {
    if (!m_output) return;
    if (m_open) avio_closep(&m_output->pb);
    m_open = false;
    avformat_free_context(m_output);
    m_output = nullptr;
}

} // namespace tessary
