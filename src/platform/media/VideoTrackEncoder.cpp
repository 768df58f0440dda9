#include "platform/media/VideoTrackEncoder.h"

#include "platform/image/YuvConversion.h"
#include "platform/media/MediaLog.h"
#include "platform/media/MovieMuxer.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessary {

using namespace ffmpeg;

namespace {

void setColorTags(AVCodecContext* c, const VideoSettings& v) {
    if (!v.colorTags) return;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = v.bt709Transfer ? AVCOL_TRC_BT709 : AVCOL_TRC_IEC61966_2_1;
    c->colorspace = AVCOL_SPC_BT709;
}

// An encoder context with what every video encoder shares: size, clock, square pixels,
// video range and the colour tags. Null when it cannot be allocated.
CodecPtr videoContext(const AVCodec* codec, const VideoSettings& v) {
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c) return c;
    c->width = v.width;
    c->height = v.height;
    c->time_base = VideoTrackEncoder::timeBase;
    c->framerate = AVRational{v.fps, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->color_range = AVCOL_RANGE_MPEG;
    setColorTags(c.get(), v);
    return c;
}

int qualityToCrf(double quality, int fallback) {
    if (quality <= 0) return fallback;
    return int(std::lround(40 - std::clamp(quality, 0.0, 1.0) * 26));  // 1 -> 14, 0.5 -> 27
}

}  // namespace

bool VideoTrackEncoder::isProRes(VideoCodec c) {
    return c == VideoCodec::proRes422LT || c == VideoCodec::proRes422 || c == VideoCodec::proRes422HQ ||
           c == VideoCodec::proRes4444;
}

Status<MediaError> VideoTrackEncoder::open(const VideoSettings& v, bool realTime, MovieMuxer& muxer, const QString& path) {
    m_path = path;
    // In real time the conversion's chroma filter is bilinear: a sixth cheaper than bicubic on
    // every frame, and nothing to see at the sizes recorded.
    m_swsFlags = realTime ? SWS_BILINEAR : SWS_BICUBIC;
    m_muxer = &muxer;
    bool hardware = false;
    if (v.preferHardware && (v.codec == VideoCodec::h264 || v.codec == VideoCodec::hevc)) {
        hardware = openHardware(v);
        if (!hardware) qCDebug(logMedia) << "no working VAAPI encoder; using the software encoder";
    }
    if (!hardware) {
        if (auto s = openSoftware(v, realTime); !s) return s;
    }
    AVCodecContext* c = m_encoder.get();
    m_stream = muxer.newStream();
    if (!m_stream) return failure(MediaError::Code::writingFailed, "avformat_new_stream");
    m_stream->time_base = timeBase;
    m_stream->avg_frame_rate = AVRational{v.fps, 1};
    if (int rc = avcodec_parameters_from_context(m_stream->codecpar, c); rc < 0)
        return mediaError(MediaError::Code::writingFailed, m_path, "avcodec_parameters_from_context", rc);
    m_width = v.width;
    m_height = v.height;
    m_frame.reset(av_frame_alloc());
    describePicture(m_frame.get());
    if (int rc = av_frame_get_buffer(m_frame.get(), 0); rc < 0)
        return mediaError(MediaError::Code::encoderUnavailable, m_path, "av_frame_get_buffer", rc);
    m_frameDuration = av_rescale_q(1, AVRational{1, v.fps}, timeBase);
    return {};
}

Status<MediaError> VideoTrackEncoder::openSoftware(const VideoSettings& v, bool realTime) {
    const char* name = v.codec == VideoCodec::h264 ? "libx264" : v.codec == VideoCodec::hevc ? "libx265" : "prores_ks";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return failure(MediaError::Code::encoderUnavailable, QStringLiteral("%1 not built in").arg(QLatin1String(name)));
    CodecPtr c = videoContext(codec, v);
    if (!c) return failure(MediaError::Code::encoderUnavailable, "avcodec_alloc_context3");
    if (v.encoderThreads > 0) c->thread_count = v.encoderThreads;
    AVDictionary* opts = nullptr;
    if (isProRes(v.codec)) {
        c->pix_fmt = v.codec == VideoCodec::proRes4444 ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
        const char* profile = v.codec == VideoCodec::proRes422LT   ? "lt"
                              : v.codec == VideoCodec::proRes422   ? "standard"
                              : v.codec == VideoCodec::proRes422HQ ? "hq"
                                                                   : "4444";
        av_dict_set(&opts, "profile", profile, 0);
        av_dict_set(&opts, "vendor", "apl0", 0);
    } else {
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        if (v.maxKeyFrameInterval > 0) {
            c->gop_size = v.maxKeyFrameInterval;
        }
        const bool constantQuantizer = v.codec == VideoCodec::h264 && v.quantizer > 0;
        if (v.bitrate > 0 && !constantQuantizer) {
            c->bit_rate = v.bitrate;
            // Offline the average alone is a wish: with several frame threads the encoder's
            // rate control sees its spending late and overshoots by a tenth to a half on busy
            // pictures. A buffer of one second at that rate holds every stretch of the movie,
            // and so the whole, to it.
            if (!realTime) {
                c->rc_max_rate = v.bitrate;
                c->rc_buffer_size = int(std::min<std::int64_t>(v.bitrate, std::numeric_limits<int>::max()));
            }
        }
        if (v.codec == VideoCodec::h264) {
            if (realTime && v.intermediate) {
                // A movie decoded again later: the fastest settings there are.
                av_dict_set(&opts, "preset", "ultrafast", 0);
            } else if (realTime) {
                // A recording must keep up on two cores that also do other work: x264's fastest
                // analysis with High profile put back (CABAC, 8x8 transforms and intra
                // blocks, the loop filter), without B-frames or adaptive quantisation. Measured
                // against superfast at the same bit rate (bench_encoder_choice): a third of
                // the CPU per frame on a single thread, and a PSNR no lower.
                av_dict_set(&opts, "preset", "ultrafast", 0);
                av_dict_set(&opts, "profile", "high", 0);
                av_dict_set(&opts, "x264-params", "cabac=1:8x8dct=1:partitions=i8x8:deblock=0,0", 0);
            } else {
                av_dict_set(&opts, "preset", "fast", 0);
                av_dict_set(&opts, "profile", "high", 0);
                av_dict_set(&opts, "coder", "cabac", 0);
            }
            if (constantQuantizer) av_dict_set_int(&opts, "qp", v.quantizer, 0);
            else if (v.bitrate <= 0) av_dict_set_int(&opts, "crf", qualityToCrf(v.quality, 23), 0);
        } else {
            av_dict_set(&opts, "preset", realTime ? "ultrafast" : "fast", 0);
            QByteArray params = "log-level=error";
            if (v.maxKeyFrameInterval > 0) params += ":keyint=" + QByteArray::number(v.maxKeyFrameInterval);
            if (v.encoderThreads > 0) params += ":pools=" + QByteArray::number(v.encoderThreads);
            av_dict_set(&opts, "x265-params", params.constData(), 0);
            if (v.bitrate <= 0) av_dict_set_int(&opts, "crf", qualityToCrf(v.quality, 28), 0);
            c->codec_tag = MKTAG('h', 'v', 'c', '1');  // playable by QuickTime-family players
        }
    }
    if (m_muxer->wantsGlobalHeader()) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(c.get(), codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) return mediaError(MediaError::Code::encoderUnavailable, m_path, name, rc);
    m_encoder = std::move(c);
    m_hardware = false;
    return {};
}

// Tries a VAAPI encoder: it must open and take a test frame. Any failure returns false and
// leaves nothing behind; the caller then opens the software encoder.
bool VideoTrackEncoder::openHardware(const VideoSettings& v) {
    const char* name = v.codec == VideoCodec::h264 ? "h264_vaapi" : "hevc_vaapi";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return false;
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) return false;
    BufferRefPtr deviceRef(device);
    BufferRefPtr framesRef(av_hwframe_ctx_alloc(device));
    if (!framesRef) return false;
    auto* frames = reinterpret_cast<AVHWFramesContext*>(framesRef->data);
    frames->format = AV_PIX_FMT_VAAPI;
    frames->sw_format = AV_PIX_FMT_NV12;
    frames->width = v.width;
    frames->height = v.height;
    frames->initial_pool_size = 8;
    if (av_hwframe_ctx_init(framesRef.get()) < 0) return false;
    CodecPtr c = videoContext(codec, v);
    if (!c) return false;
    c->pix_fmt = AV_PIX_FMT_VAAPI;
    c->hw_frames_ctx = av_buffer_ref(framesRef.get());
    if (v.maxKeyFrameInterval > 0) c->gop_size = v.maxKeyFrameInterval;
    if (v.bitrate > 0) c->bit_rate = v.bitrate;
    if (v.codec == VideoCodec::h264) c->profile = FF_PROFILE_H264_HIGH;
    if (m_muxer->wantsGlobalHeader()) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return false;
    // A test frame: some drivers open and then refuse every surface.
    FramePtr hw(av_frame_alloc());
    if (av_hwframe_get_buffer(c->hw_frames_ctx, hw.get(), 0) < 0) return false;
    FramePtr sw(av_frame_alloc());
    sw->format = AV_PIX_FMT_NV12;
    sw->width = v.width;
    sw->height = v.height;
    if (av_frame_get_buffer(sw.get(), 0) < 0) return false;
    std::memset(sw->data[0], 16, std::size_t(sw->linesize[0]) * v.height);
    std::memset(sw->data[1], 128, std::size_t(sw->linesize[1]) * (v.height / 2));
    if (av_hwframe_transfer_data(hw.get(), sw.get(), 0) < 0) return false;
    // Encode it with a throw-away encoder so the real one starts clean.
    CodecPtr test(avcodec_alloc_context3(codec));
    if (!test) return false;
    test->width = v.width;
    test->height = v.height;
    test->time_base = timeBase;
    test->pix_fmt = AV_PIX_FMT_VAAPI;
    test->hw_frames_ctx = av_buffer_ref(framesRef.get());
    if (avcodec_open2(test.get(), codec, nullptr) < 0) return false;
    hw->pts = 0;
    if (avcodec_send_frame(test.get(), hw.get()) < 0) return false;
    if (avcodec_send_frame(test.get(), nullptr) < 0) return false;
    PacketPtr pkt(av_packet_alloc());
    bool gotPacket = false;
    while (avcodec_receive_packet(test.get(), pkt.get()) >= 0) {
        gotPacket = true;
        av_packet_unref(pkt.get());
    }
    if (!gotPacket) return false;
    m_encoder = std::move(c);
    m_hwDevice = std::move(deviceRef);
    m_hwFrame.reset(av_frame_alloc());
    m_hardware = true;
    return true;
}

void VideoTrackEncoder::describePicture(AVFrame* f) const {
    f->format = m_hardware ? AV_PIX_FMT_NV12 : m_encoder->pix_fmt;
    f->width = m_width;
    f->height = m_height;
    f->color_range = AVCOL_RANGE_MPEG;
    f->color_primaries = m_encoder->color_primaries;
    f->color_trc = m_encoder->color_trc;
    f->colorspace = m_encoder->colorspace;
}

bool VideoTrackEncoder::ownPicture() {
    AVFrame* f = m_frame.get();
    if (f->buf[0] && av_frame_is_writable(f)) return true;
    // Shared planes, or a picture the encoder still holds: whatever they hold is written over,
    // so fresh buffers rather than a copy.
    av_frame_unref(f);
    describePicture(f);
    return av_frame_get_buffer(f, 0) >= 0;
}

namespace {

void releasePlanesOwner(void* owner, std::uint8_t*) { delete static_cast<std::shared_ptr<const void>*>(owner); }

}  // namespace

bool VideoTrackEncoder::sharePlanes(const YuvPicture& p) {
    if (!takesPlanesAsTheyAre() || !p.owner || p.width != m_width || p.height != m_height || !p.isVideoRange709())
        return false;
    // The encoder copies the picture into its own as it takes it (x264, x265): its planes are
    // only read, and the last picture stays held here for a repeat until the next one comes.
    auto* owner = new std::shared_ptr<const void>(p.owner);
    AVBufferRef* buffer = av_buffer_create(const_cast<std::uint8_t*>(p.planes[0]), std::size_t(p.strides[0]) * p.height,
                                           releasePlanesOwner, owner, AV_BUFFER_FLAG_READONLY);
    if (!buffer) {
        delete owner;
        return false;
    }
    AVFrame* f = m_frame.get();
    av_frame_unref(f);
    describePicture(f);
    f->buf[0] = buffer;
    for (std::size_t i = 0; i < 3; ++i) {
        f->data[i] = const_cast<std::uint8_t*>(p.planes[i]);
        f->linesize[i] = p.strides[i];
    }
    return true;
}

// Converts the BGRA frame into the encoder's picture, scaling to fill when sizes differ.
bool VideoTrackEncoder::convertPicture(const Frame& f) {
    AVFrame* dst = m_frame.get();
    if (!ownPicture()) return false;
    const int dw = dst->width, dh = dst->height;
    // A frame of the track's size into 8-bit 4:2:0, as every H.264 and HEVC recording is: our
    // own conversion, a fraction of the scaler's cost, in the colours the track is tagged with.
    if (f.width() == dw && f.height() == dh) {
        if (dst->format == AV_PIX_FMT_YUV420P) {
            image::bgraToYuv420p(f, dst->data[0], dst->linesize[0], dst->data[1], dst->linesize[1], dst->data[2],
                                 dst->linesize[2]);
            return true;
        }
        if (dst->format == AV_PIX_FMT_NV12) {
            image::bgraToNv12(f, dst->data[0], dst->linesize[0], dst->data[1], dst->linesize[1]);
            return true;
        }
    }
    // Aspect fill: crop the source to the destination's shape, centred.
    int sx = 0, sy = 0, sw = f.width(), sh = f.height();
    if (sw != dw || sh != dh) {
        const double scale = std::max(double(dw) / sw, double(dh) / sh);
        const int cw = std::clamp(int(std::lround(dw / scale)), 1, sw);
        const int ch = std::clamp(int(std::lround(dh / scale)), 1, sh);
        sx = (sw - cw) / 2;
        sy = (sh - ch) / 2;
        sw = cw;
        sh = ch;
    }
    if (!m_sws || m_swsSourceWidth != sw || m_swsSourceHeight != sh) {
        m_sws = makeScaler(sw, sh, AV_PIX_FMT_BGRA, dw, dh, AVPixelFormat(dst->format), m_swsFlags);
        if (!m_sws) return false;
        sws_setColorspaceDetails(m_sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                                 0, 1 << 16, 1 << 16);
        m_swsSourceWidth = sw;
        m_swsSourceHeight = sh;
    }
    if (!wrapFrame(m_source.get(), f, sx, sy, sw, sh)) return false;
    const int rc = sws_scale_frame(m_sws.get(), dst, m_source.get());
    av_frame_unref(m_source.get());
    if (rc < 0) return false;
    return true;
}

bool VideoTrackEncoder::convertPlanes(const YuvPicture& p) {
    AVFrame* dst = m_frame.get();
    const int dw = dst->width, dh = dst->height;
    if (p.matrix != YuvPicture::Matrix::bt709) {
        // swscale does not change the matrix between two YUV formats: through BGRA.
        if (m_planesBgra.width() != p.width || m_planesBgra.height() != p.height)
            m_planesBgra = Frame::allocate(p.width, p.height);
        return image::yuv420pToBgra(p, m_planesBgra) && convertPicture(m_planesBgra);
    }
    if (!ownPicture()) return false;
    if (p.width == dw && p.height == dh && !p.fullRange) {
        if (dst->format == AV_PIX_FMT_YUV420P) {
            for (int i = 0; i < 3; ++i) {
                const int w = i == 0 ? dw : (dw + 1) / 2, h = i == 0 ? dh : (dh + 1) / 2;
                av_image_copy_plane(dst->data[i], dst->linesize[i], p.planes[std::size_t(i)], p.strides[std::size_t(i)], w, h);
            }
            return true;
        }
        if (dst->format == AV_PIX_FMT_NV12) {
            av_image_copy_plane(dst->data[0], dst->linesize[0], p.planes[0], p.strides[0], dw, dh);
            for (int row = 0; row < (dh + 1) / 2; ++row) {
                const std::uint8_t* cb = p.planes[1] + std::ptrdiff_t(row) * p.strides[1];
                const std::uint8_t* cr = p.planes[2] + std::ptrdiff_t(row) * p.strides[2];
                std::uint8_t* out = dst->data[1] + std::ptrdiff_t(row) * dst->linesize[1];
                for (int x = 0; x < (dw + 1) / 2; ++x) {
                    out[2 * x] = cb[x];
                    out[2 * x + 1] = cr[x];
                }
            }
            return true;
        }
    }
    // Aspect fill: crop the source to the destination's shape, centred, on whole chroma samples.
    int sx = 0, sy = 0, sw = p.width, sh = p.height;
    if (sw != dw || sh != dh) {
        const double scale = std::max(double(dw) / sw, double(dh) / sh);
        const int cw = std::clamp(int(std::lround(dw / scale)), 1, sw);
        const int ch = std::clamp(int(std::lround(dh / scale)), 1, sh);
        sx = (sw - cw) / 2 & ~1;
        sy = (sh - ch) / 2 & ~1;
        sw = cw;
        sh = ch;
    }
    const int key[4] = {sw, sh, p.fullRange ? 1 : 0, sx * 65536 + sy};
    if (!m_planesSws || !std::equal(key, key + 4, m_planesSwsKey)) {
        m_planesSws = makeScaler(sw, sh, AV_PIX_FMT_YUV420P, dw, dh, AVPixelFormat(dst->format), m_swsFlags);
        if (!m_planesSws) return false;
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_planesSws.get(), bt709, p.fullRange ? 1 : 0, bt709, 0, 0, 1 << 16, 1 << 16);
        std::copy(key, key + 4, m_planesSwsKey);
    }
    const std::uint8_t* const src[4] = {p.planes[0] + std::ptrdiff_t(sy) * p.strides[0] + sx,
                                        p.planes[1] + std::ptrdiff_t(sy / 2) * p.strides[1] + sx / 2,
                                        p.planes[2] + std::ptrdiff_t(sy / 2) * p.strides[2] + sx / 2, nullptr};
    const int strides[4] = {p.strides[0], p.strides[1], p.strides[2], 0};
    return sws_scale(m_planesSws.get(), src, strides, 0, sh, dst->data, dst->linesize) > 0;
}

Status<MediaError> VideoTrackEncoder::encode(YuvPicture& planes, MediaTime time, MediaTime sessionStart) {
    if (!m_encoder) return {};
    std::int64_t pts = fromMediaTime(time - sessionStart, timeBase);
    if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts) pts = m_lastPts + 1;
    if (auto repeated = repeatAcrossGap(pts); !repeated) return repeated;
    if (!sharePlanes(planes) && !convertPlanes(planes))
        return failure(MediaError::Code::encodingFailed, "picture conversion");
    planes = {};  // a copied picture goes back to its decoder now
    return sendPicture(pts);
}

Status<MediaError> VideoTrackEncoder::encode(Frame& frame, MediaTime time, MediaTime sessionStart) {
    if (!m_encoder) return {};
    std::int64_t pts = fromMediaTime(time - sessionStart, timeBase);
    if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts) pts = m_lastPts + 1;
    if (auto repeated = repeatAcrossGap(pts); !repeated) return repeated;
    if (!convertPicture(frame)) return failure(MediaError::Code::encodingFailed, "picture conversion");
    frame = {};  // the capture's buffer goes back to its pool now
    return sendPicture(pts);
}

Status<MediaError> VideoTrackEncoder::repeatAcrossGap(std::int64_t pts) {
    // After a gap (frames a busy machine dropped) the previous picture is repeated in the last
    // frame slots before this one, as many as pictures can be reordered. Decoding times are the
    // presentation times shifted by that many, so without them the track, which ends at its last
    // decoding time, would end at the gap when this picture ends the take: readers that go by
    // the track's length would never show it.
    const int reordered = m_encoder->has_b_frames;  // the decoding delay, in pictures
    if (reordered > 0 && m_lastPts != AV_NOPTS_VALUE && m_frameDuration > 0 &&
        pts - m_lastPts > std::int64_t(reordered + 1) * m_frameDuration) {
        for (int k = reordered; k >= 1; --k) {
            if (av_frame_make_writable(m_frame.get()) < 0) return failure(MediaError::Code::encodingFailed, "picture");
            if (auto sent = sendPicture(pts - k * m_frameDuration); !sent) return sent;
        }
    }
    return {};
}

// Encodes the converted picture in m_frame at `pts` (stream ticks since the session start).
Status<MediaError> VideoTrackEncoder::sendPicture(std::int64_t pts) {
    m_lastPts = pts;
    AVFrame* input = m_frame.get();
    input->pts = pts;
    if (m_hardware) {
        AVFrame* hw = m_hwFrame.get();
        av_frame_unref(hw);
        int rc = av_hwframe_get_buffer(m_encoder->hw_frames_ctx, hw, 0);
        if (rc >= 0) rc = av_hwframe_transfer_data(hw, input, 0);
        if (rc < 0) return mediaError(MediaError::Code::encodingFailed, m_path, "av_hwframe_transfer_data", rc);
        hw->pts = pts;
        input = hw;
    }
    int rc = avcodec_send_frame(m_encoder.get(), input);
    if (rc < 0) return mediaError(MediaError::Code::encodingFailed, m_path, "avcodec_send_frame", rc);
    ++m_picturesSent;
    return m_muxer->writePackets(m_encoder.get(), m_stream);
}

Status<MediaError> VideoTrackEncoder::holdLastPictureTo(MediaTime sessionEnd, MediaTime sessionStart) {
    if (!m_encoder || m_lastPts == AV_NOPTS_VALUE || !sessionEnd.isValid()) return {};
    const std::int64_t last = fromMediaTime(sessionEnd - sessionStart, timeBase) - m_frameDuration;
    if (last <= m_lastPts) return {};
    // Repeated at the frame rate, not sent once: the track ends with the last picture in
    // decoding order, which with reordered pictures is one shown a few frames before the
    // newest; one picture far ahead of the others would fall beyond the track's end.
    // A session end within half a frame of the last picture's (the rounding of another
    // track's end) needs no picture of its own.
    while (last - m_lastPts >= m_frameDuration / 2) {
        if (av_frame_make_writable(m_frame.get()) < 0) return failure(MediaError::Code::encodingFailed, "picture");
        if (auto sent = sendPicture(std::min(m_lastPts + m_frameDuration, last)); !sent) return sent;
    }
    return {};
}

Status<MediaError> VideoTrackEncoder::flush() {
    if (!m_encoder) return {};
    const int rc = avcodec_send_frame(m_encoder.get(), nullptr);
    if (rc < 0 && rc != AVERROR_EOF) return mediaError(MediaError::Code::encodingFailed, m_path, "flush", rc);
    return m_muxer->writePackets(m_encoder.get(), m_stream);
}

}  // namespace tessary
