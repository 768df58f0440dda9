#pragma once

// Private to the media layer: the movie writer's video track.

#include "platform/core/Result.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/MovieWriter.h"

#include <cstdint>

namespace tessary {

class MovieMuxer;

// The video track of a movie being written: turns our BGRA frames into the encoder's pictures
// (scaled to fill the track's size), encodes them with a VAAPI encoder when one is asked for
// and works, else with the software encoder (libx264, libx265 or prores_ks), and hands the
// packets to the muxer. Opened by start(), then used on the writer's thread only.
class VideoTrackEncoder {
public:
    // Ticks per second of the stream times handed to the encoder and the muxer.
    static constexpr AVRational timeBase{1, 90000};

    static bool isProRes(VideoCodec codec);

    // Opens the encoder and adds the track's stream to `muxer` (which outlives this). Fails
    // with encoderUnavailable or writingFailed; a VAAPI encoder that does not work is passed
    // over without a word.
    Status<MediaError> open(const VideoSettings& settings, bool realTime, MovieMuxer& muxer, const QString& path);
    bool isOpen() const { return bool(m_encoder); }
    const char* encoderName() const { return m_encoder->codec->name; }

    // Converts `frame` and encodes it at `time` on the track whose zero is `sessionStart`. The
    // frame is released as soon as it is converted, so its buffer goes back to its pool while
    // the encoder works. A time not later than the previous frame's is moved just after it.
    Status<MediaError> encode(Frame& frame, MediaTime time, MediaTime sessionStart);
    // The same for a 4:2:0 picture: handed to a software encoder as it is (its planes shared,
    // not copied; held until the next picture) when it has the track's size and colours, copied
    // into a hardware encoder's picture, else scaled (swscale, no BGRA between) or, in other
    // colours, converted.
    Status<MediaError> encode(YuvPicture& planes, MediaTime time, MediaTime sessionStart);
    // Whether encode() takes 4:2:0 pictures of the track's size as they are.
    bool takesPlanesAsTheyAre() const { return m_frame && m_frame->format == AV_PIX_FMT_YUV420P && !m_hardware; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // When the session ends later than the last frame's own duration reaches, that frame stays
    // on screen until the end: it is sent again at the frame rate so that the track lasts to
    // the end.
    Status<MediaError> holdLastPictureTo(MediaTime sessionEnd, MediaTime sessionStart);
    // Drains the encoder into the muxer.
    Status<MediaError> flush();

    // Pictures handed to the encoder so far.
    std::int64_t picturesSent() const { return m_picturesSent; }

private:
    Status<MediaError> openSoftware(const VideoSettings& settings, bool realTime);
    bool openHardware(const VideoSettings& settings);
    bool convertPicture(const Frame& frame);
    bool convertPlanes(const YuvPicture& planes);
    // Makes m_frame the encoder's picture over `planes` without a copy; false when it cannot.
    bool sharePlanes(const YuvPicture& planes);
    // Gives m_frame buffers of its own that only it holds, to be written over whole.
    bool ownPicture();
    // The format, size and colours of the encoder's picture, set on `f`.
    void describePicture(AVFrame* f) const;
    Status<MediaError> sendPicture(std::int64_t pts);
    // Before a picture at `pts` that follows a gap, the previous picture again in the slots
    // the encoder's reordering needs (see encode()).
    Status<MediaError> repeatAcrossGap(std::int64_t pts);
    MediaError failure(MediaError::Code code, QString detail) const { return MediaError{code, m_path, std::move(detail)}; }

    QString m_path;
    MovieMuxer* m_muxer = nullptr;
    ffmpeg::CodecPtr m_encoder;
    AVStream* m_stream = nullptr;
    ffmpeg::FramePtr m_frame;                     // the encoder's input picture, reused
    ffmpeg::FramePtr m_hwFrame;                   // VAAPI surface, reused
    ffmpeg::FramePtr m_source{av_frame_alloc()};  // the caller's BGRA frame, wrapped without a copy
    ffmpeg::BufferRefPtr m_hwDevice;
    ffmpeg::SwsPtr m_sws;  // for frames of another size and for ProRes; made on first need
    int m_swsSourceWidth = 0;
    int m_swsSourceHeight = 0;
    int m_swsFlags = 0;          // the conversion's filter (SWS_*)
    ffmpeg::SwsPtr m_planesSws;  // decoded planes of another size or for another format
    int m_planesSwsKey[4] = {};  // its source width, height, range and crop
    Frame m_planesBgra;          // decoded planes in other colours, on their way through BGRA
    std::int64_t m_lastPts = AV_NOPTS_VALUE;
    std::int64_t m_frameDuration = 0;  // in stream ticks of the nominal frame rate
    std::int64_t m_picturesSent = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_hardware = false;
};

}  // namespace tessary
