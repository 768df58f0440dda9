/*
 * Turns one camera picture, compressed or raw, into a BGRA frame taken from a pool. convert checks
 * the arguments and sends Motion-JPEG to decodeJpeg and the raw layouts to convertRaw; both check
 * the picture before they take a frame, and report a refusal as a DeviceError. JPEG and planar
 * 4:2:0 pictures share the swscale step in scale, while the other layouts go through OpenCV, which
 * writes straight into the frame's memory. The codec objects and the scaler live in Impl and carry
 * over from call to call, so calls on one converter must not overlap.
 */
#include "platform/devices/CameraFrameConverter.h"

#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <opencv2/imgproc.hpp>

#include <linux/videodev2.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tessary {

namespace {

enum class CameraChroma { none, interleaved420, planar420 };

// How a format lies in a V4L2 buffer: its first plane's bytes per pixel, and the chroma planes
// that follow it.
struct CameraLayout {
    AVPixelFormat pixels;
    int bytesPerPixel;
    CameraChroma chroma;
};

// AV_PIX_FMT_NONE marks a format without a raw layout, and convert tests for it. Motion-JPEG gets
// it too, being compressed, so convert must branch off JPEG before that test. yu12 and yv12 share
// one pixel format because convertRaw swaps their chroma pointers instead.
CameraLayout cameraLayoutOf(CameraFrameConverter::Format format) {
    using F = CameraFrameConverter::Format;
    switch (format) {
    case F::mjpeg: break;
    case F::yuyv: return {AV_PIX_FMT_YUYV422, 2, CameraChroma::none};
    case F::uyvy: return {AV_PIX_FMT_UYVY422, 2, CameraChroma::none};
    case F::nv12: return {AV_PIX_FMT_NV12, 1, CameraChroma::interleaved420};
    case F::nv21: return {AV_PIX_FMT_NV21, 1, CameraChroma::interleaved420};
    case F::yu12: return {AV_PIX_FMT_YUV420P, 1, CameraChroma::planar420};
    case F::yv12: return {AV_PIX_FMT_YUV420P, 1, CameraChroma::planar420};
    case F::rgb24: return {AV_PIX_FMT_RGB24, 3, CameraChroma::none};
    case F::bgr24: return {AV_PIX_FMT_BGR24, 3, CameraChroma::none};
    case F::bgrx: return {AV_PIX_FMT_BGR0, 4, CameraChroma::none};
    }
    return {AV_PIX_FMT_NONE, 0, CameraChroma::none};
}

}  // namespace

std::optional<CameraFrameConverter::Format> CameraFrameConverter::formatOf(std::uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return Format::mjpeg;
    case V4L2_PIX_FMT_YUYV: return Format::yuyv;
    case V4L2_PIX_FMT_UYVY: return Format::uyvy;
    case V4L2_PIX_FMT_NV12: return Format::nv12;
    case V4L2_PIX_FMT_NV21: return Format::nv21;
    case V4L2_PIX_FMT_YUV420: return Format::yu12;
    case V4L2_PIX_FMT_YVU420: return Format::yv12;
    case V4L2_PIX_FMT_RGB24: return Format::rgb24;
    case V4L2_PIX_FMT_BGR24: return Format::bgr24;
    // These codes differ only in what the fourth byte means, and convertRaw overwrites that byte
    // with 255, so one format serves them all.
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32:
    case V4L2_PIX_FMT_BGR32: return Format::bgrx;
    default: return std::nullopt;
    }
}

int CameraFrameConverter::costRank(Format format) {
    switch (format) {
    case Format::yu12:
    case Format::yv12: return 0;
    case Format::rgb24:
    case Format::bgr24: return 1;
    case Format::bgrx: return 2;
    case Format::nv12:
    case Format::nv21: return 3;
    case Format::yuyv:
    case Format::uyvy: return 4;
    case Format::mjpeg: return 5;
    }
    // Reached only by a value outside the enumeration, which then ranks after every real format.
    return 6;
}

// Owns the FFmpeg objects, and keeps their types out of the header. The decoder is made at the
// first JPEG and the scaler at the first picture that needs it, so either may still be null.
struct CameraFrameConverter::Impl {
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    SwsContext* scaler = nullptr;

    // Each of these calls accepts a null pointer, so a converter that never met a JPEG is
    // destroyed the same way.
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
        // Must be set before avcodec_open2, which fixes the threading. Without frame threads no
        // picture is held back for later packets, and decodeJpeg expects each packet's picture at
        // once.
        decoder->thread_count = 1;
        return avcodec_open2(decoder, codec, nullptr) == 0;
    }

    // Scales `src` into `frame`, both of the frame's size. YUV from cameras is BT.601; JPEG
    // pictures are full range, the others video range.
    void scale(const std::uint8_t* const src[4], const int srcStride[4], AVPixelFormat format, bool fullRange,
               const Frame& frame) {
        // Returns the same context while size and source format are unchanged; otherwise it frees
        // the old one and makes another. The result must therefore replace `scaler`, as the old
        // pointer may be dead.
        scaler = sws_getCachedContext(scaler, frame.width(), frame.height(), format, frame.width(), frame.height(),
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // Set on every call because the range is not among the values the cached context is
        // matched by: two pictures of one format may differ in it. In video range luma 16 becomes
        // 0 and 235 becomes 255, while in full range both stay as they are. The output is full
        // range, with neutral brightness (0) and with contrast and saturation of 1.0 in 16.16
        // fixed point.
        sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* dst[4] = {frame.data(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {frame.stride(), 0, 0, 0};
        sws_scale(scaler, src, srcStride, 0, frame.height(), dst, dstStride);
    }

    Result<Frame, DeviceError> decodeJpeg(const std::uint8_t* data, std::size_t bytes, int width, int height, FramePool& pool);
    Result<Frame, DeviceError> convertRaw(Format format, const std::uint8_t* data, std::size_t bytes, int width, int height,
                                          int stride, FramePool& pool);
};

// Works out how many bytes the layout needs, refuses what does not fit, and only then takes a
// frame and converts. `data` is read in place through plane pointers or matrix headers, so it must
// stay valid until the call returns.
Result<Frame, DeviceError> CameraFrameConverter::Impl::convertRaw(Format format, const std::uint8_t* data, std::size_t bytes,
                                                                  int width, int height, int stride, FramePool& pool) {
    const CameraLayout layout = cameraLayoutOf(format);
    // Rows without padding: a yuyv picture 1280 wide gets 2560 bytes per row, an nv12 one 1280, as
    // only the first plane is counted.
    if (stride <= 0) stride = width * layout.bytesPerPixel;
    if (stride < width * layout.bytesPerPixel)
        return DeviceError{DeviceErrorCode::formatUnsupported, "rows shorter than the picture"};
    // V4L2 puts the chroma right after the luma rows; planar chroma rows are half as long.
    const std::size_t lumaBytes = std::size_t(stride) * std::size_t(height);
    const std::size_t chromaRows = std::size_t(height + 1) / 2;
    // Both 4:2:0 kinds need half as much again as the luma. For 640 × 480 with a stride of 640,
    // luma takes 307200 bytes; interleaved chroma takes 640 × 240 = 153600, planar chroma 320 ×
    // 240 × 2 = 153600.
    const std::size_t chromaBytes = layout.chroma == CameraChroma::interleaved420 ? std::size_t(stride) * chromaRows
                                    : layout.chroma == CameraChroma::planar420    ? std::size_t(stride / 2) * chromaRows * 2
                                                                                  : 0;
    // This has to come before any plane is addressed, since the conversions below trust the sizes
    // they are given.
    if (bytes < lumaBytes + chromaBytes) return DeviceError{DeviceErrorCode::captureFailed, "short picture"};
    // Shared chroma needs whole pairs of pixels (and of rows for 4:2:0).
    const bool subsampled = format != Format::rgb24 && format != Format::bgr24 && format != Format::bgrx;
    // A yuyv picture of 640 × 481 passes, because its rows do not share chroma; an nv12 picture of
    // that size is refused, and so is any subsampled one 641 wide.
    if (subsampled && (width % 2 || (layout.chroma != CameraChroma::none && height % 2)))
        return DeviceError{DeviceErrorCode::formatUnsupported, "odd picture size"};
    Frame frame = pool.acquire(width, height);
    if (frame.isNull()) return DeviceError{DeviceErrorCode::captureFailed, "no frame"};

    // swscale's unscaled path is the fastest for planar 4:2:0, OpenCV's conversions for the
    // rest (bench/devices/CameraConversionBench.cpp); both take BT.601 video range.
    if (layout.chroma == CameraChroma::planar420) {
        const std::uint8_t* first = data + lumaBytes;
        const std::uint8_t* second = first + std::size_t(stride / 2) * chromaRows;
        const bool cbFirst = format == Format::yu12;
        // swscale wants Y, Cb, Cr in that order, whatever the order in memory. At 640 × 480
        // without padding the chroma planes start at bytes 307200 and 384000; yu12 passes them as
        // they lie, yv12 passes the second one first.
        const std::uint8_t* src[4] = {data, cbFirst ? first : second, cbFirst ? second : first, nullptr};
        const int srcStride[4] = {stride, stride / 2, stride / 2, 0};
        scale(src, srcStride, layout.pixels, false, frame);
        return frame;
    }
    // OpenCV keeps a destination's memory when size and type already match, so the conversions
    // fill the frame itself. The comparison of data pointers at the end relies on this.
    cv::Mat out = frameMat(frame);
    auto* pixels = const_cast<std::uint8_t*>(data);  // read only: OpenCV's views are not const
    try {
        switch (format) {
        case Format::nv12:
        case Format::nv21:
            // The chroma matrix has half the width and height but two bytes per element, so its
            // rows are as long as the luma rows and use the same stride.
            cv::cvtColorTwoPlane(cv::Mat(height, width, CV_8UC1, pixels, std::size_t(stride)),
                                 cv::Mat(int(chromaRows), width / 2, CV_8UC2, pixels + lumaBytes, std::size_t(stride)), out,
                                 format == Format::nv12 ? cv::COLOR_YUV2BGRA_NV12 : cv::COLOR_YUV2BGRA_NV21);
            break;
        case Format::yuyv:
        case Format::uyvy:
            // Each pixel is two bytes here, its own luma and one of the two chroma values it
            // shares with its neighbour, hence two channels at full width.
            cv::cvtColor(cv::Mat(height, width, CV_8UC2, pixels, std::size_t(stride)), out,
                         format == Format::yuyv ? cv::COLOR_YUV2BGRA_YUYV : cv::COLOR_YUV2BGRA_UYVY);
            break;
        case Format::rgb24:
        case Format::bgr24:
            cv::cvtColor(cv::Mat(height, width, CV_8UC3, pixels, std::size_t(stride)), out,
                         format == Format::rgb24 ? cv::COLOR_RGB2BGRA : cv::COLOR_BGR2BGRA);
            break;
        case Format::bgrx:  // the fourth byte is padding or an alpha we do not keep: opaque
            cv::bitwise_or(cv::Mat(height, width, CV_8UC4, pixels, std::size_t(stride)), cv::Scalar(0, 0, 0, 255), out);
            break;
        default: return DeviceError{DeviceErrorCode::formatUnsupported, "unknown format"};
        }
    } catch (const cv::Exception& e) {
        // OpenCV reports failure by throwing; turning that into a DeviceError lets callers check
        // the Result alone.
        return DeviceError{DeviceErrorCode::captureFailed, e.what()};
    }
    // A conversion never reallocates the frame it writes into; if it had, the picture is lost.
    if (out.data != frame.data()) return DeviceError{DeviceErrorCode::captureFailed, "not converted in place"};
    return frame;
}

// Sends one whole JPEG as one packet and takes one picture back, then converts that picture into a
// pool frame. The decoded picture stays in `decoded` until the next call replaces it.
Result<Frame, DeviceError> CameraFrameConverter::Impl::decodeJpeg(const std::uint8_t* data, std::size_t bytes, int width,
                                                                  int height, FramePool& pool) {
    if (!openDecoder()) return DeviceError{DeviceErrorCode::formatUnsupported, "no MJPEG decoder"};
    av_packet_unref(packet);
    packet->data = const_cast<std::uint8_t*>(data);
    packet->size = int(bytes);
    const int sent = avcodec_send_packet(decoder, packet);
    // The packet only borrowed the caller's bytes. Clearing the fields keeps it from pointing at a
    // capture buffer that may be reused after this call.
    packet->data = nullptr;
    packet->size = 0;
    if (sent < 0) return DeviceError{DeviceErrorCode::captureFailed, "MJPEG packet refused"};
    av_frame_unref(decoded);
    if (avcodec_receive_frame(decoder, decoded) < 0)
        return DeviceError{DeviceErrorCode::captureFailed, "MJPEG picture not decoded"};
    // scale uses the frame's size for the source as well, so a smaller picture would be read past
    // its end and a larger one cropped.
    if (decoded->width != width || decoded->height != height)
        return DeviceError{DeviceErrorCode::captureFailed, "MJPEG picture of another size"};
    Frame frame = pool.acquire(width, height);
    if (frame.isNull()) return DeviceError{DeviceErrorCode::captureFailed, "no frame"};
    // The "J" formats are the plain ones at full range; the scaler takes the range separately.
    AVPixelFormat fmt = AVPixelFormat(decoded->format);
    // Decides the range for plain formats; the "J" cases below set it to true whatever the
    // picture's own flag says.
    bool fullRange = decoded->color_range == AVCOL_RANGE_JPEG;
    switch (fmt) {
    case AV_PIX_FMT_YUVJ420P:
        fmt = AV_PIX_FMT_YUV420P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        fmt = AV_PIX_FMT_YUV422P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        fmt = AV_PIX_FMT_YUV444P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ440P:
        fmt = AV_PIX_FMT_YUV440P;
        fullRange = true;
        break;
    default: break;
    }
    scale(decoded->data, decoded->linesize, fmt, fullRange, frame);
    return frame;
}

CameraFrameConverter::CameraFrameConverter() : m_impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can only delete Impl where the type is complete.
CameraFrameConverter::~CameraFrameConverter() = default;

Result<Frame, DeviceError> CameraFrameConverter::convert(Format format, const std::uint8_t* data, std::size_t bytes,
                                                         int width, int height, FramePool& pool, int stride) {
    if (width <= 0 || height <= 0 || !data) return DeviceError{DeviceErrorCode::formatUnsupported, "empty picture"};
    if (format == Format::mjpeg) return m_impl->decodeJpeg(data, bytes, width, height, pool);
    // Must follow the JPEG branch, since Motion-JPEG has no raw layout either and would be refused
    // here.
    if (cameraLayoutOf(format).pixels == AV_PIX_FMT_NONE)
        return DeviceError{DeviceErrorCode::formatUnsupported, "unknown format"};
    return m_impl->convertRaw(format, data, bytes, width, height, stride, pool);
}

}  // namespace tessary
