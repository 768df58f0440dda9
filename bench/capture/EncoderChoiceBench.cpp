// Quality per CPU of the recording's three encodes, for choosing their x264 settings: the
// recorder bench's moving pictures (1080 × 1920 canvas, 1920 × 1080 screen, 1280 × 720 camera),
// and pictures more like a recording's (text on a screen, a camera's shading and noise),
// converted to 4:2:0 as the movie writer converts them, encoded with each candidate, then
// decoded and compared with what went in. Figures per candidate: CPU milliseconds per frame of
// the encode alone (every thread, picture making and conversion taken out), PSNR of Y and of
// the whole picture (Y, U, V weighted 4:1:1), and megabits per second.
// Run pinned to two cores: `taskset -c 0,1 bench_encoder_choice`. TESSARY_BENCH_FRAMES sets the
// frames per candidate (default 150).
#include "MovingPicture.h"

#include "platform/image/YuvConversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

using namespace tessary;

namespace {

// The clock chooses whose time is read: the process clock adds up all threads, the encoder's
// included, while the thread clock counts the caller alone.
double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The order of the table matters: an entry's index is also cast to RecordedPicture::Kind, so
// canvas, screen and camera must stay in that enum's order.
struct Encode {
    const char* name;
    int width, height, bitrate;
    unsigned seed;
};
// As the recorder bench records them at 30 frames a second.
const Encode encodes[] = {
    {"canvas", 1080, 1920, 12'000'000, 1},
    {"screen", 1920, 1080, 24'000'000, 2},
    {"camera", 1280, 720, 12'000'000, 3},
};

// One set of x264 settings to try. With bitrate false, params has to carry the rate control
// itself, as in "crf=18" or "qp=20".
struct Candidate {
    const char* label;
    const char* preset;
    const char* tune;  // "" for none
    int threads;
    bool bitrate;        // average bit rate of the encode; else crf / qp below
    const char* params;  // x264-params, "" for none
};
// Benchmark arguments refer to these by index, so inserting an entry renumbers the runs after it;
// the label stays the steady name of a result.
const Candidate candidates[] = {
    {"superfast-t2", "superfast", "", 2, true, ""},
    {"superfast-t1", "superfast", "", 1, true, ""},
    {"superfast-t2-badapt0", "superfast", "", 2, true, "b-adapt=0"},
    {"superfast-t2-badapt0-noscenecut", "superfast", "", 2, true, "b-adapt=0:scenecut=0"},
    {"superfast-t2-subme0", "superfast", "", 2, true, "subme=0"},
    {"superfast-t2-badapt0-subme0", "superfast", "", 2, true, "b-adapt=0:subme=0"},
    {"superfast-t2-nob", "superfast", "", 2, true, "bframes=0"},
    {"superfast-t2-noaq", "superfast", "", 2, true, "aq-mode=0"},
    {"superfast-t2-fastdecode", "superfast", "fastdecode", 2, true, ""},
    {"ultrafast-high-t1", "ultrafast", "", 1, true, "cabac=1:8x8dct=1:partitions=i8x8:deblock=0,0"},
    {"ultrafast-high-t1-b3", "ultrafast", "", 1, true, "cabac=1:8x8dct=1:partitions=i8x8:deblock=0,0:bframes=3:b-adapt=0"},
    {"ultrafast-t1", "ultrafast", "", 1, true, ""},
    {"ultrafast-t2", "ultrafast", "", 2, true, ""},
    {"ultrafast-t1-crf18", "ultrafast", "", 1, false, "crf=18"},
    {"ultrafast-t1-crf22", "ultrafast", "", 1, false, "crf=22"},
    {"superfast-t1-noaq", "superfast", "", 1, true, "aq-mode=0"},
    {"superfast-t1-noaq-badapt0-subme0", "superfast", "", 1, true, "aq-mode=0:b-adapt=0:subme=0"},
    {"superfast-t2-noaq-badapt0-subme0", "superfast", "", 2, true, "aq-mode=0:b-adapt=0:subme=0"},
    {"superfast-t1-noaq-subme0", "superfast", "", 1, true, "aq-mode=0:subme=0"},
    {"ultrafast-high-t1-nodeblock", "ultrafast", "", 1, true, "cabac=1:8x8dct=1:partitions=i8x8:no-deblock=1"},
    {"ultrafast-high-t1-no8x8", "ultrafast", "", 1, true, "cabac=1:deblock=0,0"},
    {"ultrafast-cabac-t1", "ultrafast", "", 1, true, "cabac=1"},
    {"ultrafast-t1-crf20", "ultrafast", "", 1, false, "crf=20"},
    {"ultrafast-t1-qp20", "ultrafast", "", 1, false, "qp=20"},
    {"ultrafast-t1-qp16", "ultrafast", "", 1, false, "qp=16"},
    {"ultrafast-t1-qp18", "ultrafast", "", 1, false, "qp=18"},
    {"ultrafast-t1-qp23", "ultrafast", "", 1, false, "qp=23"},
    {"ultrafast-t1-qp14", "ultrafast", "", 1, false, "qp=14"},
    {"ultrafast-t1-qp12", "ultrafast", "", 1, false, "qp=12"},
};

// Sum of squared differences of two planes.
double planeSse(const std::uint8_t* a, int aStride, const std::uint8_t* b, int bStride, int w, int h) {
    // Rows are summed as integers and added to a double. One difference squared is at most 65025,
    // so a row of 1920 samples stays under 125 million and fits a long. The strides step over
    // padding at the end of rows, which is not compared.
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = a + std::ptrdiff_t(y) * aStride;
        const std::uint8_t* q = b + std::ptrdiff_t(y) * bStride;
        long row = 0;
        for (int x = 0; x < w; ++x) {
            const int d = int(p[x]) - int(q[x]);
            row += d * d;
        }
        sum += double(row);
    }
    return sum;
}

// Ten times the logarithm of peak power over mean squared error: a mean error of 1 gives about
// 48.1 dB. Identical planes would divide by zero and read 99 instead, and so does a run that
// compared nothing, which frames_compared shows as 0.
double psnr(double sse, double samples) { return sse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * samples / sse); }

// Runs in two passes. The first makes, converts and encodes the pictures while the CPU clock is
// read, keeping the packets in memory; the second decodes them and makes each picture again to
// measure the error, outside the measured time.
void BM_EncoderChoice(benchmark::State& state) {
    const Encode& e = encodes[state.range(0)];
    const Candidate& c = candidates[state.range(1)];
    const int frames = qEnvironmentVariableIsSet("TESSARY_BENCH_FRAMES")
                           ? qEnvironmentVariableIntValue("TESSARY_BENCH_FRAMES")
                           : 150;
    constexpr int fps = 30;
    auto pool = FramePool::create("bench-encode", 4);
    // The third argument picks the content: 0 for the travelling noise square, 1 for the text and
    // camera pictures.
    const bool recorded = state.range(2) != 0;
    bench::MovingPicture moving(pool, e.width, e.height, e.seed);
    bench::RecordedPicture realistic(pool, e.width, e.height, bench::RecordedPicture::Kind(state.range(0)), e.seed);

    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec || !decoderCodec) {
        state.SkipWithError("libx264 or the H.264 decoder is missing");
        return;
    }
    // A YUV picture as the movie writer's encoder gets it.
    const auto convert = [&](int n, AVFrame* into) {
        const Frame f = recorded ? realistic.make(n) : moving.make(n);
        // The encoder may still hold a reference to the picture sent before; this gives the frame
        // a buffer of its own in that case, so that writing does not alter a picture waiting to be
        // encoded.
        av_frame_make_writable(into);
        image::bgraToYuv420p(f, into->data[0], into->linesize[0], into->data[1], into->linesize[1], into->data[2],
                             into->linesize[2]);
    };
    const auto newPicture = [&] {
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = e.width;
        f->height = e.height;
        av_frame_get_buffer(f, 0);
        return f;
    };

    for (auto _ : state) {
        AVCodecContext* enc = avcodec_alloc_context3(codec);
        enc->width = e.width;
        enc->height = e.height;
        enc->time_base = AVRational{1, fps};
        enc->framerate = AVRational{fps, 1};
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least once a second, at 30 frames a second.
        enc->gop_size = fps;
        enc->thread_count = c.threads;
        enc->color_range = AVCOL_RANGE_MPEG;
        // Left unset for the crf and qp candidates, so that no target rate competes with the one
        // in their x264-params.
        if (c.bitrate) enc->bit_rate = e.bitrate;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "preset", c.preset, 0);
        if (*c.tune) av_dict_set(&opts, "tune", c.tune, 0);
        // The ultrafast preset turns CABAC off. Forcing it here would change what those candidates
        // measure, so they ask for it in params where they want it.
        if (std::string(c.preset) != "ultrafast") {
            av_dict_set(&opts, "profile", "high", 0);
            av_dict_set(&opts, "coder", "cabac", 0);
        }
        if (*c.params) av_dict_set(&opts, "x264-params", c.params, 0);
        if (avcodec_open2(enc, codec, &opts) < 0) {
            av_dict_free(&opts);
            avcodec_free_context(&enc);
            state.SkipWithError("the encoder refused the settings");
            return;
        }
        av_dict_free(&opts);

        std::vector<AVPacket*> packets;
        AVPacket* pkt = av_packet_alloc();
        // One send can yield no packet or several, since the encoder looks ahead and reorders
        // B-frames; hence the loop until it has nothing ready. The clone keeps the data while pkt
        // is used again.
        const auto drain = [&] {
            while (avcodec_receive_packet(enc, pkt) >= 0) {
                packets.push_back(av_packet_clone(pkt));
                av_packet_unref(pkt);
            }
        };
        AVFrame* input = newPicture();
        double making = 0;
        const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int n = 0; n < frames; ++n) {
            const double make0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            convert(n, input);
            making += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - make0;
            // In units of the time base, 1/30 s, so the timestamp is the picture's number; the
            // comparison uses it to find the matching picture.
            input->pts = n;
            avcodec_send_frame(enc, input);
            drain();
        }
        // A null frame ends the input, and the drain after it collects the pictures the encoder
        // still held back.
        avcodec_send_frame(enc, nullptr);
        drain();
        avcodec_free_context(&enc);  // joins the encoder's threads, whose time is counted
        const double encodeCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - making;

        // Decode and compare with the pictures that went in, by presentation time.
        realistic.rewind();
        AVCodecContext* dec = avcodec_alloc_context3(decoderCodec);
        dec->thread_count = 1;
        avcodec_open2(dec, decoderCodec, nullptr);
        AVFrame* decoded = av_frame_alloc();
        AVFrame* reference = newPicture();
        double sse[3] = {0, 0, 0};
        std::int64_t bytes = 0;
        int compared = 0;
        const auto compare = [&] {
            while (avcodec_receive_frame(dec, decoded) >= 0) {
                // Frames leave the decoder in presentation order, which the recorded pictures
                // need: their noise generator carries on from picture to picture, so they must be
                // made again in sequence from the rewound state.
                convert(int(decoded->pts), reference);
                for (int i = 0; i < 3; ++i) {
                    // Chroma planes are half the size, rounded up for odd dimensions.
                    const int w = i ? (e.width + 1) / 2 : e.width, h = i ? (e.height + 1) / 2 : e.height;
                    sse[i] += planeSse(decoded->data[i], decoded->linesize[i], reference->data[i], reference->linesize[i], w,
                                       h);
                }
                ++compared;
                av_frame_unref(decoded);
            }
        };
        for (AVPacket* p : packets) {
            bytes += p->size;
            avcodec_send_packet(dec, p);
            compare();
            // This frees the packet and clears only the loop's copy of the pointer; the vector's
            // entries must not be used afterwards.
            av_packet_free(&p);
        }
        avcodec_send_packet(dec, nullptr);
        compare();
        av_frame_free(&decoded);
        av_frame_free(&reference);
        av_frame_free(&input);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);

        // For one canvas picture, 2,073,600 luma samples and 518,400 in each chroma plane;
        // weighting by sample count gives the 4:1:1 of the combined figure.
        const double lumaSamples = double(e.width) * e.height * compared;
        const double chromaSamples = double((e.width + 1) / 2) * ((e.height + 1) / 2) * compared;
        state.counters["cpu_ms_per_frame"] = 1000 * encodeCpu / frames;
        state.counters["psnr_y"] = psnr(sse[0], lumaSamples);
        state.counters["psnr_yuv"] = psnr(sse[0] + sse[1] + sse[2], lumaSamples + 2 * chromaSamples);
        // The playing time is frames over fps: 150 frames last 5 s, so 7,500,000 bytes come to 12
        // Mbit/s.
        state.counters["mbit_s"] = double(bytes) * 8 / (double(frames) / fps) / 1e6;
        state.counters["frames_compared"] = compared;
        state.SetLabel(std::string(e.name) + (recorded ? " recorded " : " moving ") + c.label);
    }
}

// Registers each encode with each candidate and both contents, 3 × 29 × 2 = 174 runs.
void candidatesFor(benchmark::internal::Benchmark* b) {
    for (int e = 0; e < int(std::size(encodes)); ++e)
        for (int c = 0; c < int(std::size(candidates)); ++c)
            for (int content = 0; content < 2; ++content) b->Args({e, c, content});
}

// One iteration is a whole encode of the sequence. A second would start the recorded noise where
// the comparison left it, while its reference pictures start from the rewound state, and the two
// would no longer match.
BENCHMARK(BM_EncoderChoice)->Apply(candidatesFor)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
