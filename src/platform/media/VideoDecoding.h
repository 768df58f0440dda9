#pragma once

// Private to the media layer: decoding of one video track into our picture type, shared by the
// frame grabber and the frame reader.

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/image/FramePool.h"
#include "platform/image/YuvPicture.h"
#include "platform/media/FfmpegSupport.h"

#include <memory>
#include <optional>

namespace tessary::ffmpeg {

class VideoDecoding {
public:
    // Opens `path` and the video track `trackId` (0: the first). On failure `error` is set.
    bool open(const QString& path, int trackId, MediaError& error);

    // Moves to the key frame at or before `time` and forgets what was decoded.
    void seek(MediaTime time);
    // Decodes the next frame in presentation order into `frame` (replacing its contents).
    // Returns false at the end of the track (error unset) or on a failure (error set).
    bool decodeNext(AVFrame* frame, MediaError& error);
    // The time of the key frame at or before `time` by the container's index; invalid if unknown.
    MediaTime keyFrameAtOrBefore(MediaTime time) const;
    // The presentation time of a decoded frame.
    MediaTime timeOf(const AVFrame* frame) const;
    // Converts a decoded frame to BGRA at `size` (integral) with its stream's YUV matrix and
    // range, into `target` (which must have that size).
    bool convert(const AVFrame* frame, const Frame& target);
    // A new reference to a decoded 8-bit 4:2:0 frame as our planes, with its stream's matrix
    // and range; null for any other format (or a matrix other than BT.709 and BT.601).
    YuvPicture planes(const AVFrame* frame) const;

    // The size a frame takes to fit `maximum` keeping its aspect ratio, never larger than stored.
    Size outputSize(std::optional<Size> maximum) const;
    Size naturalSize() const;
    double frameRate() const;
    MediaTime duration() const;
    MediaTime frameDuration() const;

private:
    QString m_path;
    InputPtr m_input;
    CodecPtr m_decoder;
    AVStream* m_stream = nullptr;
    PacketPtr m_packet;
    SwsPtr m_sws;
    FramePtr m_target{av_frame_alloc()};  // wraps the Frame being filled
    int m_swsKey[5] = {};
    AVColorSpace colorSpace(const AVFrame* frame) const;
    AVColorRange colorRange(const AVFrame* frame) const;
    YuvPicture view(const AVFrame* frame) const;
    bool m_flushing = false;
    bool m_ended = false;
};

}  // namespace tessary::ffmpeg
