#include "platform/devices/CameraFrameConverter.h"

#include "platform/image/FramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tessary {

struct CameraFrameConverter::Impl {
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    SwsContext* scaler = nullptr;

    ~Impl() {
        avcodec_free_context(&decoder);
        av_packet_free(&packet);
        av_frame_free(&decoded);
        sws_freeContext(scaler);
    }

    bool openDecoder() {
        if (decoder) return true;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec) return false;
        decoder = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        decoded = av_frame_alloc();
        if (!decoder || !packet || !decoded) return false;
        decoder->thread_count = 1;
        return avcodec_open2(decoder, codec, nullptr) == 0;
    }

    // Scales `src` into `frame`, both of the frame's size. JPEG pictures are full range.
    void scale(const std::uint8_t* const src[4], const int srcStride[4], AVPixelFormat format, bool fullRange,
               const Frame& frame) {
        scaler = sws_getCachedContext(scaler, frame.width(), frame.height(), format, frame.width(), frame.height(),
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* dst[4] = {frame.data(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {frame.stride(), 0, 0, 0};
        sws_scale(scaler, src, srcStride, 0, frame.height(), dst, dstStride);
    }
};

CameraFrameConverter::CameraFrameConverter() : m_impl(std::make_unique<Impl>()) {}
CameraFrameConverter::~CameraFrameConverter() = default;

Result<Frame, DeviceError> CameraFrameConverter::convert(Format format, const std::uint8_t* data, std::size_t bytes,
                                                         int width, int height, FramePool& pool) {
    if (width <= 0 || height <= 0 || !data) return DeviceError{DeviceErrorCode::formatUnsupported, "empty picture"};
    Impl& d = *m_impl;
    if (format == Format::yuyv) {
        if (bytes < std::size_t(width) * std::size_t(height) * 2)
            return DeviceError{DeviceErrorCode::captureFailed, "short YUYV picture"};
        Frame frame = pool.acquire(width, height);
        if (frame.isNull()) return DeviceError{DeviceErrorCode::captureFailed, "no frame"};
        const std::uint8_t* src[4] = {data, nullptr, nullptr, nullptr};
        const int stride[4] = {width * 2, 0, 0, 0};
        d.scale(src, stride, AV_PIX_FMT_YUYV422, false, frame);
        return frame;
    }
    if (!d.openDecoder()) return DeviceError{DeviceErrorCode::formatUnsupported, "no MJPEG decoder"};
    av_packet_unref(d.packet);
    d.packet->data = const_cast<std::uint8_t*>(data);
    d.packet->size = int(bytes);
    const int sent = avcodec_send_packet(d.decoder, d.packet);
    d.packet->data = nullptr;
    d.packet->size = 0;
    if (sent < 0) return DeviceError{DeviceErrorCode::captureFailed, "MJPEG packet refused"};
    av_frame_unref(d.decoded);
    if (avcodec_receive_frame(d.decoder, d.decoded) < 0)
        return DeviceError{DeviceErrorCode::captureFailed, "MJPEG picture not decoded"};
    if (d.decoded->width != width || d.decoded->height != height)
        return DeviceError{DeviceErrorCode::captureFailed, "MJPEG picture of another size"};
    Frame frame = pool.acquire(width, height);
    if (frame.isNull()) return DeviceError{DeviceErrorCode::captureFailed, "no frame"};
    // The "J" formats are the plain ones at full range; the scaler takes the range separately.
    AVPixelFormat fmt = AVPixelFormat(d.decoded->format);
    bool fullRange = d.decoded->color_range == AVCOL_RANGE_JPEG;
    switch (fmt) {
    case AV_PIX_FMT_YUVJ420P: fmt = AV_PIX_FMT_YUV420P; fullRange = true; break;
    case AV_PIX_FMT_YUVJ422P: fmt = AV_PIX_FMT_YUV422P; fullRange = true; break;
    case AV_PIX_FMT_YUVJ444P: fmt = AV_PIX_FMT_YUV444P; fullRange = true; break;
    case AV_PIX_FMT_YUVJ440P: fmt = AV_PIX_FMT_YUV440P; fullRange = true; break;
    default: break;
    }
    d.scale(d.decoded->data, d.decoded->linesize, fmt, fullRange, frame);
    return frame;
}

} // namespace tessary
