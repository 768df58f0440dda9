// The video track's picture conversion for one 1080x1920 canvas frame: BGRA to BT.709 video
// range 4:2:0, by our converter (YUV420P for x264, NV12 for VAAPI) and by swscale set up as the
// track sets it up for frames of another size (bilinear, BT.709, full to video range). swscale
// is measured on one thread, as ours runs, and with its own threads as the track makes it
// (as many as the process may use, up to four). Each reports milliseconds per frame (wall),
// the process's CPU milliseconds per frame (all threads) and heap allocations per frame.
// The way back, a decoded 4:2:0 picture to BGRA: ours (YuvToBgra) against swscale as the
// decoder used it before (unscaled, point chroma) and with interpolated chroma and accurate
// rounding (the quality ours matches), single thread and with its own threads.
// Run under `taskset -c 0,1` for the two-core figures.

#include "platform/image/FrameMat.h"
#include "platform/image/YuvConversion.h"
#include "platform/media/FfmpegSupport.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <ctime>
#include <functional>

using namespace tessary;

namespace {

constexpr int width = 1080, height = 1920;

// Opaque noise over a diagonal gradient: no conversion here depends on the content, but a
// flat picture would flatter the caches of nothing and hide nothing either.
const Frame& canvas() {
    static const Frame frame = [] {
        Frame f = Frame::allocate(width, height);
        cv::Mat m = frameMat(f);
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(64));
        for (int y = 0; y < height; ++y) {
            std::uint8_t* p = f.row(y);
            for (int x = 0; x < width; ++x, p += 4) {
                p[0] = std::uint8_t(p[0] + x * 191 / width);
                p[1] = std::uint8_t(p[1] + y * 191 / height);
                p[2] = std::uint8_t(p[2] + (x + y) * 191 / (width + height));
                p[3] = 255;
            }
        }
        return f;
    }();
    return frame;
}

ffmpeg::FramePtr picture(AVPixelFormat format) {
    ffmpeg::FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return {};
    return f;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void run(benchmark::State& state, const std::function<void()>& convert) {
    convert();  // warm-up
    const long allocationsBefore = bench::heapAllocations();
    const double cpuBefore = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        convert();
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["ms/frame"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                                 n;
    state.counters["cpu_ms/frame"] = (processCpuMs() - cpuBefore) / n;
    state.counters["allocations/frame"] = double(bench::heapAllocations() - allocationsBefore) / n;
}

void OursYuv420p(benchmark::State& state) {
    const ffmpeg::FramePtr dst = picture(AV_PIX_FMT_YUV420P);
    run(state, [&] {
        image::bgraToYuv420p(canvas(), dst->data[0], dst->linesize[0], dst->data[1], dst->linesize[1], dst->data[2],
                             dst->linesize[2]);
    });
}
BENCHMARK(OursYuv420p)->Unit(benchmark::kMillisecond)->UseRealTime();

void OursNv12(benchmark::State& state) {
    const ffmpeg::FramePtr dst = picture(AV_PIX_FMT_NV12);
    run(state, [&] { image::bgraToNv12(canvas(), dst->data[0], dst->linesize[0], dst->data[1], dst->linesize[1]); });
}
BENCHMARK(OursNv12)->Unit(benchmark::kMillisecond)->UseRealTime();

// threads 0: as the track makes its scaler (its own thread count); 1: a single thread.
void Swscale(benchmark::State& state) {
    const AVPixelFormat format = state.range(0) == 0 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
    const bool ownThreads = state.range(1) == 0;
    const ffmpeg::FramePtr dst = picture(format);
    const ffmpeg::SwsPtr sws = ffmpeg::makeScaler(width, height, AV_PIX_FMT_BGRA, width, height, format, SWS_BILINEAR,
                                                  ownThreads ? 0 : 1);
    if (!sws || !dst) {
        state.SkipWithError("swscale refused the conversion");
        return;
    }
    sws_setColorspaceDetails(sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    ffmpeg::FramePtr src(av_frame_alloc());
    run(state, [&] {
        if (!ffmpeg::wrapFrame(src.get(), canvas(), 0, 0, width, height) ||
            sws_scale_frame(sws.get(), dst.get(), src.get()) < 0)
            state.SkipWithError("swscale failed");
        av_frame_unref(src.get());
    });
}
BENCHMARK(Swscale)
    ->ArgNames({"nv12", "single_thread"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A decoded picture: the canvas through our converter.
const ffmpeg::FramePtr& decoded() {
    static const ffmpeg::FramePtr f = [] {
        ffmpeg::FramePtr p = picture(AV_PIX_FMT_YUV420P);
        image::bgraToYuv420p(canvas(), p->data[0], p->linesize[0], p->data[1], p->linesize[1], p->data[2], p->linesize[2]);
        return p;
    }();
    return f;
}

void OursToBgra(benchmark::State& state) {
    const Frame out = Frame::allocate(width, height);
    YuvPicture in;
    const AVFrame* f = decoded().get();
    for (std::size_t i = 0; i < 3; ++i) {
        in.planes[i] = f->data[i];
        in.strides[i] = f->linesize[i];
    }
    in.width = width;
    in.height = height;
    run(state, [&] { benchmark::DoNotOptimize(image::yuv420pToBgra(in, out)); });
}
BENCHMARK(OursToBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

// flags 0: point chroma, swscale's fast unscaled path; 1: bilinear chroma to every pixel with
// accurate rounding.
void SwscaleToBgra(benchmark::State& state) {
    const bool interpolated = state.range(0) == 1;
    const bool ownThreads = state.range(1) == 0;
    const int flags = interpolated ? SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT : SWS_POINT;
    const ffmpeg::SwsPtr sws = ffmpeg::makeScaler(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA, flags,
                                                  ownThreads ? 0 : 1);
    if (!sws) return state.SkipWithError("swscale refused the conversion");
    ffmpeg::setYuvToRgbDetails(sws.get(), AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, height);
    const Frame out = Frame::allocate(width, height);
    ffmpeg::FramePtr dst(av_frame_alloc());
    run(state, [&] {
        if (!ffmpeg::wrapFrame(dst.get(), out, 0, 0, width, height) ||
            sws_scale_frame(sws.get(), dst.get(), decoded().get()) < 0)
            state.SkipWithError("swscale failed");
        av_frame_unref(dst.get());
    });
}
BENCHMARK(SwscaleToBgra)
    ->ArgNames({"interpolated", "single_thread"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
