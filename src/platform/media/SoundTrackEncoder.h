#pragma once

// Private to the media layer: one sound track of the movie writer.

#include "platform/core/Result.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/MovieWriter.h"

#include <cstdint>
#include <vector>

namespace tessary {

class MovieMuxer;

// One sound track of a movie being written. PCM of any rate, channel count and sample format
// is resampled to the track's format, placed at its time on the track (a hole is filled with
// silence, an overlap is cut off, sound past the session end is dropped), gathered in a FIFO
// into the encoder's frame size, encoded, and its packets handed to the muxer. Opened by
// start(), then used on the writer's thread only.
class SoundTrackEncoder {
public:
    // Opens the encoder and adds the track's stream to `muxer` (which outlives this). Fails
    // with encoderUnavailable or writingFailed.
    Status<MediaError> open(const AudioSettings& settings, MovieMuxer& muxer, const QString& path);

    // Encodes `pcm` on the track whose zero is `sessionStart`; `sessionEnd` (when valid) ends it.
    Status<MediaError> encode(const PcmView& pcm, MediaTime sessionStart, MediaTime sessionEnd);
    // Encodes what the FIFO still holds and drains the encoder into the muxer.
    Status<MediaError> flush();

private:
    // Sends whole encoder frames from the FIFO (and, when flushing, the rest).
    Status<MediaError> drain(bool flush);
    // Writes `n` samples of silence into the FIFO, encoding as it goes.
    Status<MediaError> writeSilence(std::int64_t n);
    MediaError failure(MediaError::Code code, QString detail) const { return MediaError{code, m_path, std::move(detail)}; }

    QString m_path;
    MovieMuxer* m_muxer = nullptr;
    AudioSettings m_settings;
    ffmpeg::CodecPtr m_encoder;
    AVStream* m_stream = nullptr;
    ffmpeg::FramePtr m_frame;  // the encoder's input, reused
    ffmpeg::SwrPtr m_swr;
    PcmFormat m_swrInput{};
    ffmpeg::FifoPtr m_fifo;
    std::vector<std::uint8_t> m_scratch;  // converted samples, reused
    std::vector<std::uint8_t> m_silence;  // zero samples for holes, made once
    int m_frameSize = 1024;
    std::int64_t m_nextSample = 0;   // samples since the session start the track has reached
    std::int64_t m_sentSamples = 0;  // samples handed to the encoder (its pts)
    bool m_started = false;
};

}  // namespace tessary
