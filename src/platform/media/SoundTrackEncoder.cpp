/*
 * Places timed PCM on one sound track and encodes it. A buffer is resampled, its time compared
 * with the point the track has reached, and the hole before it filled or its overlap cut; what
 * remains goes through a FIFO, from which frames of the encoder's size are sent. Two counters run
 * side by side: m_nextSample is the position reached on the track, m_sentSamples the timestamp of
 * the next encoder frame. open() has to succeed before the other calls, and flush() comes last
 * because it ends the encoder's input.
 */
#include "platform/media/SoundTrackEncoder.h"

#include "platform/media/FfmpegSupport.h"
#include "platform/media/MovieMuxer.h"

#include <algorithm>
#include <cstring>

namespace tessary {

using namespace ffmpeg;

namespace {

// Sound whose time differs from where the track has got to by less than this is taken as
// following on directly (clock jitter); a larger hole is filled with silence.
constexpr double soundJitterSeconds = 0.02;

}  // namespace

// The local context moves into m_encoder only at the very end, so a failed open() never leaves a
// half-configured encoder there.
Status<MediaError> SoundTrackEncoder::open(const AudioSettings& a, MovieMuxer& muxer, const QString& path) {
    m_path = path;
    m_muxer = &muxer;
    m_settings = a;
    const char* name = a.codec == AudioCodec::aac ? "aac" : a.codec == AudioCodec::pcm16 ? "pcm_s16le" : "pcm_s24le";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return failure(MediaError::Code::encoderUnavailable, QStringLiteral("%1 not built in").arg(QLatin1String(name)));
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
        // The 24-bit PCM encoder takes its input in 32-bit integers and stores the upper 24 bits,
        // so the sample format and the raw bit count differ here.
        c->sample_fmt = AV_SAMPLE_FMT_S32;
        c->bits_per_raw_sample = 24;
    }
    // Has to be set before avcodec_open2, since the encoder decides while opening whether its
    // headers go into extradata or into the packets.
    if (muxer.wantsGlobalHeader()) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int rc = avcodec_open2(c.get(), codec, nullptr); rc < 0)
        return mediaError(MediaError::Code::encoderUnavailable, m_path, name, rc);
    // PCM encoders report a frame size of 0, as they take any length; the FIFO still needs a fixed
    // step, hence 1024.
    m_frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    m_stream = muxer.newStream();
    if (!m_stream) return failure(MediaError::Code::writingFailed, "avformat_new_stream");
    m_stream->time_base = c->time_base;
    if (int rc = avcodec_parameters_from_context(m_stream->codecpar, c.get()); rc < 0)
        return mediaError(MediaError::Code::writingFailed, m_path, "avcodec_parameters_from_context", rc);
    m_frame.reset(av_frame_alloc());
    m_frame->format = c->sample_fmt;
    m_frame->sample_rate = a.sampleRate;
    av_channel_layout_copy(&m_frame->ch_layout, &c->ch_layout);
    m_frame->nb_samples = m_frameSize;
    if (int rc = av_frame_get_buffer(m_frame.get(), 0); rc < 0)
        return mediaError(MediaError::Code::encoderUnavailable, m_path, "av_frame_get_buffer", rc);
    // Four frames are only the starting capacity, as av_audio_fifo_write enlarges the FIFO when
    // more comes in at once.
    m_fifo.reset(av_audio_fifo_alloc(c->sample_fmt, a.channels, m_frameSize * 4));
    m_encoder = std::move(c);
    return {};
}

// With a frame size of 1024 and 2500 samples waiting, a plain call sends two frames and leaves 452
// in the FIFO for the next buffer; with `flush` those 452 go out as a short last frame.
Status<MediaError> SoundTrackEncoder::drain(bool flush) {
    AVFrame* f = m_frame.get();
    while (av_audio_fifo_size(m_fifo.get()) >= m_frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int n = std::min(m_frameSize, av_audio_fifo_size(m_fifo.get()));
        // The encoder may still hold a reference to the samples of the previous frame; writing
        // into them would change sound it has not encoded yet.
        if (av_frame_make_writable(f) < 0) return failure(MediaError::Code::encodingFailed, "audio frame");
        f->nb_samples = n;
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(f->data), n) < n)
            return failure(MediaError::Code::encodingFailed, "audio fifo");
        // Timestamps count samples without gaps (0, 1024, 2048 ...), which is right because holes
        // reach the FIFO as real silence.
        f->pts = m_sentSamples;
        m_sentSamples += n;
        int rc = avcodec_send_frame(m_encoder.get(), f);
        // Back to the full length before any return: av_frame_make_writable sizes a replacement
        // buffer by nb_samples, and after a short frame it would be too small.
        f->nb_samples = m_frameSize;
        if (rc < 0) return mediaError(MediaError::Code::encodingFailed, m_path, "avcodec_send_frame", rc);
        if (auto s = m_muxer->writePackets(m_encoder.get(), m_stream); !s) return s;
    }
    return {};
}

// Works in chunks of 4096 and drains after each, so a long hole does not pile up in the FIFO:
// 10000 samples go in as 4096, 4096 and 1808. It leaves m_nextSample alone; the caller moves it.
Status<MediaError> SoundTrackEncoder::writeSilence(std::int64_t n) {
    const AVSampleFormat fmt = m_encoder->sample_fmt;
    const int channels = m_settings.channels;
    constexpr int chunk = 4096;
    const int planes = av_sample_fmt_is_planar(fmt) ? channels : 1;
    // Planar formats have one plane per channel, packed ones a single plane with the channels
    // interleaved. Stereo float planar gives two planes of 16384 bytes, stereo 16-bit one plane of
    // 16384. Zero bytes are silence in each format open() selects.
    const int bytesPerPlane = av_samples_get_buffer_size(nullptr, av_sample_fmt_is_planar(fmt) ? 1 : channels, chunk, fmt, 1);
    if (m_silence.size() < std::size_t(bytesPerPlane) * planes) m_silence.assign(std::size_t(bytesPerPlane) * planes, 0);
    void* data[8] = {};
    for (int p = 0; p < planes; ++p) data[p] = m_silence.data() + std::size_t(p) * bytesPerPlane;
    while (n > 0) {
        const int k = int(std::min<std::int64_t>(n, chunk));
        if (av_audio_fifo_write(m_fifo.get(), data, k) < k) return failure(MediaError::Code::encodingFailed, "audio fifo");
        n -= k;
        if (auto s = drain(false); !s) return s;
    }
    return {};
}

Status<MediaError> SoundTrackEncoder::encode(const PcmView& pcm, MediaTime sessionStart, MediaTime sessionEnd) {
    const int rate = m_settings.sampleRate;
    // -1 stands for a session without a known end and switches off both end checks below.
    const std::int64_t endSamples = sessionEnd.isValid() ? fromMediaTime(sessionEnd - sessionStart, AVRational{1, rate}) : -1;
    if (!m_swr || m_swrInput != pcm.format) {
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, pcm.format.channels);
        av_channel_layout_default(&out, m_settings.channels);
        MediaError error;
        m_swr = makeResampler(in, avSampleFormat(pcm.format.sampleFormat), pcm.format.sampleRate, out, m_encoder->sample_fmt,
                              rate, error, m_path);
        if (!m_swr) return MediaError{MediaError::Code::encodingFailed, m_path, error.detail};
        m_swrInput = pcm.format;
    }
    // Convert into the scratch buffer.
    const AVSampleFormat fmt = m_encoder->sample_fmt;
    const int channels = m_settings.channels;
    const int maxOut = swr_get_out_samples(m_swr.get(), pcm.frameCount) + 16;
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int planes = planar ? channels : 1;
    const int bytesPerPlane = av_samples_get_buffer_size(nullptr, planar ? 1 : channels, maxOut, fmt, 1);
    if (m_scratch.size() < std::size_t(bytesPerPlane) * planes) m_scratch.resize(std::size_t(bytesPerPlane) * planes);
    std::uint8_t* outData[8] = {};
    for (int p = 0; p < planes; ++p) outData[p] = m_scratch.data() + std::size_t(p) * bytesPerPlane;
    const std::uint8_t* inData[1] = {pcm.data};
    // Must be read before swr_convert, which changes it. The output begins with these held-back
    // samples, so it starts that much earlier than pcm.time: at 48000 Hz a buffer at 1 s with a
    // delay of 16 begins at 47984.
    const std::int64_t delayBefore = swr_get_delay(m_swr.get(), rate);  // samples still inside the resampler
    const int produced = swr_convert(m_swr.get(), outData, maxOut, inData, pcm.frameCount);
    if (produced < 0) return mediaError(MediaError::Code::encodingFailed, m_path, "swr_convert", produced);

    // Where these samples belong on the track.
    std::int64_t at = fromMediaTime(pcm.time - sessionStart, AVRational{1, rate});
    at -= delayBefore;
    // 960 samples at 48000 Hz. Within it a buffer is simply appended and m_nextSample advances by
    // sample count, so a slow drift adds up until it passes this limit and is corrected in one
    // step.
    const std::int64_t jitter = std::int64_t(soundJitterSeconds * rate);
    int skip = 0;
    // Keeps a buffer beyond the session end from filling the track with silence past that end.
    if (endSamples >= 0) at = std::min(at, endSamples);
    // The first buffer is placed exactly, without the jitter allowance. A late start gets silence
    // in front; an early one loses what lies before zero: with `at` -480 and 1024 samples
    // produced, 480 are skipped and 544 kept.
    if (!m_started) {
        m_started = true;
        if (at > 0) {
            if (auto s = writeSilence(at); !s) return s;
        } else {
            skip = int(std::min<std::int64_t>(-at, produced));
        }
        m_nextSample = std::max<std::int64_t>(at, 0);
    } else if (at > m_nextSample + jitter) {
        if (auto s = writeSilence(at - m_nextSample); !s) return s;
        m_nextSample = at;
    } else if (at < m_nextSample - jitter) {
        // Sound already in the FIFO stays, so the overlap is cut from the front of the new buffer.
        // If it lies 1500 samples back and only 1024 were produced, all of it is dropped.
        skip = int(std::min<std::int64_t>(m_nextSample - at, produced));
    }
    int keep = produced - skip;
    // Only the room left before the end is used: with the end at 48000 and the track at 47500, 500
    // of 1024 samples stay. `skip` never exceeds `produced`, so the upper bound is not negative.
    if (endSamples >= 0) keep = int(std::clamp<std::int64_t>(endSamples - m_nextSample, 0, keep));
    if (keep > 0) {
        // The step from one sample to the next within a plane: 4 bytes for packed 16-bit stereo,
        // and also 4 for planar float, where a plane holds one channel.
        const int bytesPerSample = av_get_bytes_per_sample(fmt) * (planar ? 1 : channels);
        void* data[8] = {};
        for (int p = 0; p < planes; ++p) data[p] = outData[p] + std::size_t(skip) * bytesPerSample;
        if (av_audio_fifo_write(m_fifo.get(), data, keep) < keep)
            return failure(MediaError::Code::encodingFailed, "audio fifo");
        m_nextSample += keep;
    }
    return drain(false);
}

Status<MediaError> SoundTrackEncoder::flush() {
    if (auto s = drain(true); !s) return s;
    // A null frame tells the encoder that no more input follows, so it releases what it held back;
    // it accepts no further frames afterwards.
    avcodec_send_frame(m_encoder.get(), nullptr);
    return m_muxer->writePackets(m_encoder.get(), m_stream);
}

}  // namespace tessary
