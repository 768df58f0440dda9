// One 1920x1080 camera picture into a BGRA frame, per pixel format a camera may send, on one
// thread as the camera's own thread converts. "Direct" is what the camera path does
// (CameraFrameConverter); the others are the ways it could have gone instead:
//   - swscale for every raw format (its fast unscaled path for planar 4:2:0),
//   - OpenCV's colour conversions for every raw format,
//   - our own 4:2:0 converter (the decoder's, with interpolated chroma),
//   - libv4l2's conversion (libv4lconvert, which libv4l2 runs inside each dequeue) to one of the
//     formats it can deliver (BGR24 or YU12), followed by the step to BGRA that we would still
//     need; built only when libv4lconvert is installed.
// Reports milliseconds per frame (wall). Run as
//   flock /tmp/pinned-cores.lock taskset -c 0,1 build/bench/devices/bench_devices_camera_conversion

#include "platform/devices/CameraFrameConverter.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"
#include "platform/image/YuvConversion.h"

#include <benchmark/benchmark.h>
#include <linux/videodev2.h>
#include <opencv2/imgproc.hpp>

#ifdef TESSARY_HAVE_LIBV4LCONVERT
#include <libv4l-plugin.h>
#include <libv4lconvert.h>

#include <cerrno>
#include <cstring>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdint>
#include <vector>

using namespace tessary;

namespace {

constexpr int width = 1920, height = 1080;
using Format = CameraFrameConverter::Format;

// A buffer as the driver fills it: every byte varies, so no path gets a flat picture's caches.
std::vector<std::uint8_t> rawPicture(std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = std::uint8_t(64 + (i % 1024) / 8 + (seed >> 28));
    }
    return out;
}

std::size_t bytesOf(Format f) {
    const std::size_t pixels = std::size_t(width) * height;
    switch (f) {
    case Format::nv12:
    case Format::nv21:
    case Format::yu12:
    case Format::yv12: return pixels * 3 / 2;
    case Format::yuyv:
    case Format::uyvy: return pixels * 2;
    case Format::rgb24:
    case Format::bgr24: return pixels * 3;
    case Format::bgrx: return pixels * 4;
    case Format::mjpeg: break;
    }
    return 0;
}

// A 4:2:2 Motion-JPEG picture of a smooth scene at the quality webcams send.
std::vector<std::uint8_t> jpegPicture() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUVJ422P;
    c->time_base = {1, 30};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 4;
    std::vector<std::uint8_t> out;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* f = av_frame_alloc();
        f->width = width;
        f->height = height;
        f->format = c->pix_fmt;
        f->quality = c->global_quality;
        av_frame_get_buffer(f, 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < (p ? width / 2 : width); ++x)
                    f->data[p][y * f->linesize[p] + x] = std::uint8_t(p ? 96 + (x + y) % 64 : (x * 3 + y) % 256);
        AVPacket* pkt = av_packet_alloc();
        if (avcodec_send_frame(c, f) == 0 && avcodec_receive_packet(c, pkt) == 0)
            out.assign(pkt->data, pkt->data + pkt->size);
        av_packet_free(&pkt);
        av_frame_free(&f);
    }
    avcodec_free_context(&c);
    return out;
}

void timed(benchmark::State& state, const auto& convert) {
    convert();  // warm-up: decoder, scaler and pool set up
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        convert();
        benchmark::ClobberMemory();
    }
    state.counters["ms/frame"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                                 double(state.iterations());
}

void Direct(benchmark::State& state) {
    const Format format = Format(state.range(0));
    const std::vector<std::uint8_t> data = format == Format::mjpeg ? jpegPicture() : rawPicture(bytesOf(format));
    auto pool = FramePool::create("bench", 2);
    CameraFrameConverter converter;
    timed(state, [&] {
        auto frame = converter.convert(format, data.data(), data.size(), width, height, *pool);
        if (!frame.ok()) state.SkipWithError("not converted");
        benchmark::DoNotOptimize(frame);
    });
}
BENCHMARK(Direct)->ArgName("format")->DenseRange(int(Format::mjpeg), int(Format::bgrx))->Unit(benchmark::kMillisecond)->UseRealTime();

// swscale from a packed or planar picture into BGRA, as the direct path sets it up.
void swscaleInto(SwsContext* sws, const std::uint8_t* const src[4], const int stride[4], Frame& out) {
    std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {out.stride(), 0, 0, 0};
    sws_scale(sws, src, stride, 0, height, dst, dstStride);
}

SwsContext* bgraScaler(AVPixelFormat from) {
    SwsContext* sws = sws_getContext(width, height, from, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
    const int* c = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws, c, 0, c, 1, 0, 1 << 16, 1 << 16);
    return sws;
}

// swscale from every raw format, set up as the camera path sets it up (bilinear, BT.601).
void BySwscale(benchmark::State& state) {
    const Format format = Format(state.range(0));
    static constexpr AVPixelFormat pixels[] = {AV_PIX_FMT_NONE,  AV_PIX_FMT_NONE,  AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422,
                                               AV_PIX_FMT_NV12,  AV_PIX_FMT_NV21,  AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P,
                                               AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR0};
    const std::vector<std::uint8_t> data = rawPicture(bytesOf(format));
    Frame out = Frame::allocate(width, height);
    SwsContext* sws = bgraScaler(pixels[int(format)]);
    const std::uint8_t* base = data.data();
    const int bpp = format == Format::yuyv || format == Format::uyvy     ? 2
                    : format == Format::rgb24 || format == Format::bgr24 ? 3
                    : format == Format::bgrx                             ? 4
                                                                         : 1;
    const bool planar = format == Format::yu12 || format == Format::yv12;
    const bool pairs = format == Format::nv12 || format == Format::nv21;
    const std::uint8_t* src[4] = {base, planar || pairs ? base + width * height : nullptr,
                                  planar ? base + width * height * 5 / 4 : nullptr, nullptr};
    const int stride[4] = {width * bpp, planar ? width / 2 : pairs ? width : 0, planar ? width / 2 : 0, 0};
    timed(state, [&] { swscaleInto(sws, src, stride, out); });
    sws_freeContext(sws);
}
BENCHMARK(BySwscale)
    ->ArgName("format")
    ->DenseRange(int(Format::yuyv), int(Format::bgrx))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole-frame YU12 buffer (three planes back to back) as the converter's planes, BT.601 as
// cameras send it.
YuvPicture yu12Picture(const std::uint8_t* data) {
    YuvPicture p;
    p.planes = {data, data + width * height, data + width * height * 5 / 4};
    p.strides = {width, width / 2, width / 2};
    p.width = width;
    p.height = height;
    p.matrix = YuvPicture::Matrix::bt601;
    return p;
}

// Our own 4:2:0 converter (the decoder's, with interpolated chroma) in BT.601 video range.
void Yu12ByOurs(benchmark::State& state) {
    const std::vector<std::uint8_t> data = rawPicture(bytesOf(Format::yu12));
    Frame out = Frame::allocate(width, height);
    const YuvPicture p = yu12Picture(data.data());
    timed(state, [&] { benchmark::DoNotOptimize(image::yuv420pToBgra(p, out)); });
}
BENCHMARK(Yu12ByOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV's conversions (BT.601 video range, chroma taken per 2x2 block), on one thread as
// the camera's thread would run them.
void ByOpenCv(benchmark::State& state) {
    const Format format = Format(state.range(0));
    cv::setNumThreads(1);
    std::vector<std::uint8_t> data = rawPicture(bytesOf(format));
    Frame out = Frame::allocate(width, height);
    cv::Mat dst = frameMat(out);
    const bool planar = format == Format::nv12 || format == Format::nv21 || format == Format::yu12 || format == Format::yv12;
    const int type = format == Format::yuyv || format == Format::uyvy     ? CV_8UC2
                     : format == Format::rgb24 || format == Format::bgr24 ? CV_8UC3
                     : format == Format::bgrx                             ? CV_8UC4
                                                                          : CV_8UC1;
    const cv::Mat in(planar ? height * 3 / 2 : height, width, type, data.data());
    const int code = format == Format::nv12    ? cv::COLOR_YUV2BGRA_NV12
                     : format == Format::nv21  ? cv::COLOR_YUV2BGRA_NV21
                     : format == Format::yu12  ? cv::COLOR_YUV2BGRA_I420
                     : format == Format::yv12  ? cv::COLOR_YUV2BGRA_YV12
                     : format == Format::yuyv  ? cv::COLOR_YUV2BGRA_YUYV
                     : format == Format::uyvy  ? cv::COLOR_YUV2BGRA_UYVY
                     : format == Format::rgb24 ? cv::COLOR_RGB2BGRA
                     : format == Format::bgr24 ? cv::COLOR_BGR2BGRA
                                               : -1;
    timed(state, [&] {
        if (code >= 0) {
            cv::cvtColor(in, dst, code);
        } else {  // 32-bit with a byte to ignore: made opaque in the same pass
            cv::bitwise_or(in, cv::Scalar(0, 0, 0, 255), dst);
        }
    });
    cv::setNumThreads(-1);
}
BENCHMARK(ByOpenCv)->ArgName("format")->DenseRange(int(Format::yuyv), int(Format::bgrx))->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TESSARY_HAVE_LIBV4LCONVERT
// libv4lconvert asks its device what it is when set up; this one answers as a plain camera and
// refuses everything else, so no real device is needed.
int stubDeviceIoctl(void*, int, unsigned long request, void* arg) {
    if (request == VIDIOC_QUERYCAP) {
        auto* cap = static_cast<v4l2_capability*>(arg);
        *cap = {};
        std::memcpy(cap->driver, "bench", 6);
        cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    errno = EINVAL;
    return -1;
}

// libv4lconvert from the camera's format to one libv4l2 delivers, then that to BGRA as the
// direct path would (BGR24 by swscale, YU12 by our converter).
void ThroughLibv4l(benchmark::State& state) {
    const Format format = Format(state.range(0));
    const std::uint32_t v4l2Fourcc = format == Format::nv12    ? V4L2_PIX_FMT_NV12
                                     : format == Format::yuyv  ? V4L2_PIX_FMT_YUYV
                                     : format == Format::rgb24 ? V4L2_PIX_FMT_RGB24
                                                               : V4L2_PIX_FMT_MJPEG;
    const bool toYu12 = state.range(1) != 0;
    std::vector<std::uint8_t> data = format == Format::mjpeg ? jpegPicture() : rawPicture(bytesOf(format));
    static libv4l_dev_ops ops{};
    ops.ioctl = stubDeviceIoctl;
    v4lconvert_data* conv = v4lconvert_create_with_dev_ops(0, nullptr, &ops);
    if (!conv) return state.SkipWithError("libv4lconvert not set up");
    v4l2_format src{}, dst{};
    src.type = dst.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    src.fmt.pix.width = dst.fmt.pix.width = width;
    src.fmt.pix.height = dst.fmt.pix.height = height;
    src.fmt.pix.pixelformat = v4l2Fourcc;
    src.fmt.pix.field = dst.fmt.pix.field = V4L2_FIELD_NONE;
    src.fmt.pix.bytesperline = format == Format::mjpeg ? 0
                                                       : std::uint32_t(width * (format == Format::nv12   ? 1
                                                                                : format == Format::yuyv ? 2
                                                                                                         : 3));
    src.fmt.pix.sizeimage = std::uint32_t(data.size());
    dst.fmt.pix.pixelformat = toYu12 ? V4L2_PIX_FMT_YUV420 : V4L2_PIX_FMT_BGR24;
    dst.fmt.pix.bytesperline = std::uint32_t(toYu12 ? width : width * 3);
    dst.fmt.pix.sizeimage = std::uint32_t(toYu12 ? width * height * 3 / 2 : width * height * 3);
    std::vector<std::uint8_t> middle(dst.fmt.pix.sizeimage);
    Frame out = Frame::allocate(width, height);
    SwsContext* sws = bgraScaler(AV_PIX_FMT_BGR24);
    bool failed = false;
    timed(state, [&] {
        if (v4lconvert_convert(conv, &src, &dst, data.data(), int(data.size()), middle.data(), int(middle.size())) < 0)
            failed = true;
        if (toYu12) {
            image::yuv420pToBgra(yu12Picture(middle.data()), out);
        } else {
            const std::uint8_t* s[4] = {middle.data(), nullptr, nullptr, nullptr};
            const int st[4] = {width * 3, 0, 0, 0};
            swscaleInto(sws, s, st, out);
        }
    });
    if (failed) state.SkipWithError(v4lconvert_get_error_message(conv));
    sws_freeContext(sws);
    v4lconvert_destroy(conv);
}
BENCHMARK(ThroughLibv4l)
    ->ArgNames({"format", "toYu12"})
    ->ArgsProduct({{int(Format::mjpeg), int(Format::yuyv), int(Format::nv12), int(Format::rgb24)}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
