/*
 * Reads one video track, decodes it picture by picture and hands the pictures out as YUV planes or
 * as BGRA. After open() has chosen the stream and built its decoder, decodeNext() walks forward
 * and seek() restarts it elsewhere, also after the end. The caller owns the decoded frame and
 * passes it back in for its time, planes or conversion. Times go through the stream's time base,
 * and colour details come from the frame first, then from the stream.
 */
#include "platform/media/VideoDecoding.h"

#include <algorithm>
#include <cmath>

namespace tessary::ffmpeg {

// The other methods use m_stream without a check, so they may be called only after this returned
// true. m_stream points into m_input and lives as long as it.
bool VideoDecoding::open(const QString& path, int trackId, MediaError& error) {
    m_path = path;
    auto in = openInput(path);
    if (!in.context) {
        error = in.error;
        return false;
    }
    const int index = findStream(in.context.get(), AVMEDIA_TYPE_VIDEO, trackId);
    if (index < 0) {
        error = MediaError{MediaError::Code::noVideoTrack, path, QStringLiteral("no video track %1").arg(trackId)};
        return false;
    }
    m_input = std::move(in.context);
    m_stream = m_input->streams[index];
    // Lets the demuxer drop the packets of the other tracks instead of returning them to be thrown
    // away.
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        if (int(i) != index) m_input->streams[i]->discard = AVDISCARD_ALL;
    if (m_stream->codecpar->width <= 0 || m_stream->codecpar->height <= 0) {
        error = MediaError{MediaError::Code::notMedia, path, QStringLiteral("video track without a size")};
        return false;
    }
    m_decoder = openDecoder(m_stream, 0, error, path);
    if (!m_decoder) return false;
    m_packet.reset(av_packet_alloc());
    return true;
}

void VideoDecoding::seek(MediaTime time) {
    // A track may start later than zero; a time before its first timestamp is raised to it. With a
    // start of 3000 ticks, seeking to zero asks for 3000.
    const std::int64_t ts = std::max<std::int64_t>(fromMediaTime(time, m_stream->time_base),
                                                   m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0);
    if (av_seek_frame(m_input.get(), m_stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_input.get(), m_stream->index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    // The decoder still holds pictures and references from the old position. Flushing also takes
    // it out of its draining state, so both flags have to be cleared along with it.
    avcodec_flush_buffers(m_decoder.get());
    m_flushing = false;
    m_ended = false;
}

bool VideoDecoding::decodeNext(AVFrame* frame, MediaError& error) {
    if (m_ended) return false;
    if (decodeNextFrame(m_input.get(), m_stream, m_decoder.get(), m_packet.get(), frame, m_flushing, m_path, error))
        return true;
    // No frame and no error means the end of the track, which is remembered until the next seek().
    // After a failure the flag stays false, so a further call tries to decode again.
    m_ended = error.code == MediaError::Code::none;
    return false;
}

MediaTime VideoDecoding::keyFrameAtOrBefore(MediaTime time) const {
    const std::int64_t ts = fromMediaTime(time, m_stream->time_base);
    // Only searches the index already in memory; the reading position does not move.
    const int i = av_index_search_timestamp(m_stream, ts, AVSEEK_FLAG_BACKWARD);
    if (i < 0) return MediaTime::invalid();
    const AVIndexEntry* entry = avformat_index_get_entry(m_stream, i);
    return entry ? toMediaTime(entry->timestamp, m_stream->time_base) : MediaTime::invalid();
}

MediaTime VideoDecoding::timeOf(const AVFrame* frame) const {
    // FFmpeg's best estimate also covers frames that carry no timestamp of their own. A frame
    // without either value counts as time zero.
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) return MediaTime::zero();
    return toMediaTime(ts, m_stream->time_base);
}

AVColorSpace VideoDecoding::colorSpace(const AVFrame* frame) const {
    return frame->colorspace != AVCOL_SPC_UNSPECIFIED ? frame->colorspace : m_stream->codecpar->color_space;
}

AVColorRange VideoDecoding::colorRange(const AVFrame* frame) const {
    // This format means full range by definition, whatever the range tag says.
    if (frame->format == AV_PIX_FMT_YUVJ420P) return AVCOL_RANGE_JPEG;
    return frame->color_range != AVCOL_RANGE_UNSPECIFIED ? frame->color_range : m_stream->codecpar->color_range;
}

// The planes of an 8-bit 4:2:0 frame in BT.709 or BT.601, without a reference; null otherwise.
YuvPicture VideoDecoding::view(const AVFrame* frame) const {
    // Both formats have the same plane layout and differ only in range. The result merely borrows
    // the frame's memory, as no owner is set; planes() adds one.
    if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) return {};
    YuvPicture p;
    switch (swsColorspace(colorSpace(frame), frame->height)) {
    case SWS_CS_ITU709: p.matrix = YuvPicture::Matrix::bt709; break;
    case SWS_CS_ITU601: p.matrix = YuvPicture::Matrix::bt601; break;
    default: return {};
    }
    for (std::size_t i = 0; i < 3; ++i) {
        p.planes[i] = frame->data[i];
        p.strides[i] = frame->linesize[i];
    }
    p.width = frame->width;
    p.height = frame->height;
    p.fullRange = colorRange(frame) == AVCOL_RANGE_JPEG;
    return p;
}

YuvPicture VideoDecoding::planes(const AVFrame* frame) const {
    if (!view(frame)) return {};
    // The clone shares the pixel buffers and holds its own reference, so the picture stays valid
    // after decodeNext() has replaced the caller's frame.
    AVFrame* ref = av_frame_clone(frame);
    if (!ref) return {};
    YuvPicture p = view(ref);
    // The last copy of the picture to go frees the clone. av_frame_free wants the address of a
    // pointer, hence the local variable.
    p.owner = std::shared_ptr<const void>(ref, [](const void* f) {
        AVFrame* owned = static_cast<AVFrame*>(const_cast<void*>(f));
        av_frame_free(&owned);
    });
    return p;
}

bool VideoDecoding::convert(const AVFrame* frame, const Frame& target) {
    // swscale's own conversion: its unscaled path repeats each chroma sample, but costs a
    // twentieth of interpolating (the player converts every frame on one thread). An export
    // keeps the planes instead and converts what it draws on with image::yuv420pToBgra.
    const int key[5] = {frame->width, frame->height, frame->format, target.width(), target.height()};
    // Building a scaler is costly, so it is kept while sizes and pixel format stay the same. The
    // key is stored only once a scaler exists; after a failure m_sws is null and the next call
    // builds again.
    if (!m_sws || !std::equal(key, key + 5, m_swsKey)) {
        const bool scaling = frame->width != target.width() || frame->height != target.height();
        m_sws = makeScaler(frame->width, frame->height, AVPixelFormat(frame->format), target.width(), target.height(),
                           AV_PIX_FMT_BGRA, scaling ? SWS_BICUBIC : SWS_POINT);
        if (!m_sws) return false;
        std::copy(key, key + 5, m_swsKey);
        setYuvToRgbDetails(m_sws.get(), colorSpace(frame), colorRange(frame), frame->height);
    }
    if (!wrapFrame(m_target.get(), target, 0, 0, target.width(), target.height())) return false;
    const int rc = sws_scale_frame(m_sws.get(), m_target.get(), frame);
    // Done before the result is looked at, so m_target does not keep hold of the caller's picture
    // after a failure either.
    av_frame_unref(m_target.get());
    return rc >= 0;
}

Size VideoDecoding::outputSize(std::optional<Size> maximum) const {
    const double w = m_stream->codecpar->width, h = m_stream->codecpar->height;
    if (!maximum || maximum->width <= 0 || maximum->height <= 0) return {w, h};
    // The 1.0 prevents enlarging. 1920x1080 within 1280x1280 gives a scale of 2/3 and so 1280x720.
    // The stored size is not zero, as open() refuses such tracks.
    const double scale = std::min({1.0, maximum->width / w, maximum->height / h});
    // The lower bound of 1 matters for extreme shapes: 4000x2 within 100x100 would otherwise round
    // to a height of 0.
    return {std::max(1.0, std::round(w * scale)), std::max(1.0, std::round(h * scale))};
}

Size VideoDecoding::naturalSize() const { return {double(m_stream->codecpar->width), double(m_stream->codecpar->height)}; }

double VideoDecoding::frameRate() const {
    // The average rate describes the whole track; the stream's base rate is the substitute when
    // there is none. A result of 0 means the rate is unknown.
    const AVRational r = m_stream->avg_frame_rate.num > 0 ? m_stream->avg_frame_rate : m_stream->r_frame_rate;
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
}

MediaTime VideoDecoding::duration() const {
    if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
        return toMediaTime(m_stream->duration, m_stream->time_base);
    // The container's duration counts in microseconds (AV_TIME_BASE) and covers the whole file, so
    // it can be longer than this track.
    if (m_input->duration != AV_NOPTS_VALUE) return toMediaTime(m_input->duration, AV_TIME_BASE_Q);
    return MediaTime::zero();
}

MediaTime VideoDecoding::frameDuration() const {
    const double fps = frameRate();
    // At 25 frames per second this is 3600 ticks of 1/90000 s; with an unknown rate, 3000 ticks, a
    // thirtieth of a second, so callers do not get a zero length for want of a rate.
    return fps > 0 ? MediaTime::fromSeconds(1.0 / fps, 90000) : MediaTime{3000, 90000};
}

}  // namespace tessary::ffmpeg
