// Media layer figures:
// - WriteRecording: 10 s of generated 1080x1920 frames at 30 fps written as the recorder writes
//   them (H.264 High, x264 superfast, 14 Mbit/s, key frame every 60 frames, real-time mode, crash-safe
//   fragments rewritten at finish), against the ffmpeg command encoding the same raw frames with
//   the same encoder settings in the same run, read from a raw file written beforehand. Reports frames per second, the ratio to real
//   time and the ratio to the ffmpeg command (above 1: faster than ffmpeg).
// - DecodeFullHd: a 1920x1080 H.264 file decoded into our picture type, frames per second.
// - WriteOneMinute: the resident memory while writing 60 s, at 10 s and at its peak (flat when
//   the queues are bounded), with heap allocations per frame.
// - AppendToABusyEncoder: 120 Full-HD frames at 20 Mbit/s (with 7 sound buffers each) handed to a
//   real-time writer with a queue of 3 frames as fast as the caller can: the longest append in
//   milliseconds (target: under 50, the writer never waits for its encoder) and the frames it
//   took.
// Options: --output=PATH keeps the 10 s movie at PATH (an existing file there is replaced).
// Run under `taskset -c 0,1` for the two-core figure. On a busy machine the CPU milliseconds per
// frame (all threads) are the steadier comparison.

#include "platform/image/Frame.h"
#include "platform/image/FrameMat.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MovieWriter.h"
#include "support/HeapCounter.h"

#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#include <sys/resource.h>

using namespace tessary;

namespace {

constexpr int width = 1080;
constexpr int height = 1920;
constexpr int fps = 30;
constexpr std::int64_t recorderBitrate = 14'000'000;  // "high" quality at up to 30 fps
QString g_outputPath;
QTemporaryDir* g_dir = nullptr;

// 30 distinct frames: a slow gradient, moving shapes and text, and a little sensor-like noise.
const std::vector<Frame>& sourceFrames() {
    static std::vector<Frame> frames = [] {
        std::vector<Frame> out;
        cv::RNG rng(7);
        for (int i = 0; i < 30; ++i) {
            Frame f = Frame::allocate(width, height);
            QImage image = f.image();
            QPainter p(&image);
            QLinearGradient g(0, 0, width, height);
            g.setColorAt(0, QColor::fromHsv((i * 3) % 360, 120, 200));
            g.setColorAt(1, QColor::fromHsv((i * 3 + 180) % 360, 160, 90));
            p.fillRect(image.rect(), g);
            p.setBrush(QColor(240, 220, 200));
            p.drawEllipse(QPointF(540 + 200 * std::sin(i * 0.2), 800 + 100 * std::cos(i * 0.2)), 260, 330);
            p.setPen(Qt::white);
            QFont font;
            font.setPixelSize(64);
            p.setFont(font);
            p.drawText(QRect(60, 1500 + i * 4, 960, 300), Qt::TextWordWrap,
                       QStringLiteral("Frame %1 of a talking head recording").arg(i));
            p.end();
            cv::Mat mat = frameMat(f);
            cv::Mat noise(mat.size(), mat.type());
            rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar(4, 4, 4, 0));
            cv::add(mat, noise, mat);
            out.push_back(f);
        }
        return out;
    }();
    return frames;
}

MovieWriterSettings recorderSettings(const QString& path) {
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, width, height, fps, recorderBitrate, 0, 2 * fps};
    s.realTime = true;
    return s;
}

// Writes `frames` frames in real-time mode as fast as the writer takes them; returns seconds.
double writeMovie(const QString& path, int frames, const std::function<void(int)>& everyFrame = {}) {
    QFile::remove(path);
    MovieWriter writer(recorderSettings(path));
    if (!writer.start()) return -1;
    writer.startSession(MediaTime::zero(fps));
    const auto& source = sourceFrames();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        while (!writer.isReadyForMoreMediaData()) std::this_thread::sleep_for(std::chrono::microseconds(500));
        writer.appendVideo(source[std::size_t(i) % source.size()], MediaTime{i, fps});
        if (everyFrame) everyFrame(i);
    }
    if (!writer.finishAndWait()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The raw BGRA frames of sourceFrames() in one file, written once: the ffmpeg command reads its
// input from there (the page cache, after the first pass), as our writer reads memory, so
// the comparison is one of encoders and not of a pipe fed row by row.
QString rawSourceFile() {
    static const QString path = [] {
        const QString p = g_dir->filePath("source.bgra");
        QFile out(p);
        if (!out.open(QIODevice::WriteOnly)) return QString();
        for (const Frame& f : sourceFrames())
            for (int y = 0; y < height; ++y)
                if (out.write(reinterpret_cast<const char*>(f.row(y)), width * 4) != width * 4) return QString();
        return p;
    }();
    return path;
}

// The ffmpeg command with the same encoder settings, reading the same raw frames from a file
// (looped to `frames` frames).
double ffmpegCommand(const QString& path, int frames) {
    QFile::remove(path);
    const QString raw = rawSourceFile();
    if (raw.isEmpty()) return -1;
    const int loops = (frames + int(sourceFrames().size()) - 1) / int(sourceFrames().size());
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto t0 = std::chrono::steady_clock::now();
    ffmpeg.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-stream_loop",
                            QString::number(loops - 1),
                            "-f",
                            "rawvideo",
                            "-pix_fmt",
                            "bgra",
                            "-s",
                            QStringLiteral("%1x%2").arg(width).arg(height),
                            "-r",
                            QString::number(fps),
                            "-i",
                            raw,
                            "-frames:v",
                            QString::number(frames),
                            "-c:v",
                            "libx264",
                            "-preset",
                            "superfast",
                            "-profile:v",
                            "high",
                            "-coder",
                            "cabac",
                            "-b:v",
                            QString::number(recorderBitrate),
                            "-g",
                            QString::number(2 * fps),
                            "-pix_fmt",
                            "yuv420p",
                            "-color_primaries",
                            "bt709",
                            "-color_trc",
                            "iec61966-2-1",
                            "-colorspace",
                            "bt709",
                            "-movflags",
                            "+faststart",
                            path});
    if (!ffmpeg.waitForStarted()) return -1;
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU seconds used by this process (or by its finished children), all threads.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void WriteRecording(benchmark::State& state) {
    sourceFrames();
    const int frames = 10 * fps;
    const QString ours = g_outputPath.isEmpty() ? g_dir->filePath("ours.mp4") : g_outputPath;
    const QString theirs = g_dir->filePath("ffmpeg.mp4");
    double oursSeconds = 0, ffmpegSeconds = 0, oursCpu = 0, ffmpegCpu = 0;
    for (auto _ : state) {
        const double self0 = cpuSeconds(RUSAGE_SELF);
        oursSeconds = writeMovie(ours, frames);
        oursCpu = cpuSeconds(RUSAGE_SELF) - self0;
        rawSourceFile();  // written before the clock starts
        const double children0 = cpuSeconds(RUSAGE_CHILDREN);
        ffmpegSeconds = ffmpegCommand(theirs, frames);
        ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - children0;
        state.SetIterationTime(oursSeconds);
    }
    if (oursSeconds <= 0 || ffmpegSeconds <= 0) {
        state.SkipWithError("writing failed");
        return;
    }
    state.counters["fps"] = frames / oursSeconds;
    state.counters["x_realtime"] = (frames / double(fps)) / oursSeconds;
    state.counters["ffmpeg_fps"] = frames / ffmpegSeconds;
    state.counters["vs_ffmpeg"] = ffmpegSeconds / oursSeconds;
    // CPU time per frame over all threads does not depend on what else the machine runs; two
    // cores at full use give at most 2000 / cpu_ms frames per second.
    state.counters["cpu_ms/frame"] = 1000 * oursCpu / frames;
    state.counters["ffmpeg_cpu_ms/frame"] = 1000 * ffmpegCpu / frames;
    state.counters["MB"] = double(QFile(ours).size()) / 1e6;
    state.counters["ffmpeg_MB"] = double(QFile(theirs).size()) / 1e6;
}
BENCHMARK(WriteRecording)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void DecodeFullHd(benchmark::State& state) {
    const QString path = g_dir->filePath("fullhd.mp4");
    if (!QFile::exists(path)) {
        MovieWriterSettings s;
        s.path = path;
        s.video = VideoSettings{VideoCodec::h264, 1920, 1080, fps, 12'000'000, 0, 2 * fps};
        MovieWriter writer(s);
        if (!writer.start()) {
            state.SkipWithError("cannot write the fixture");
            return;
        }
        writer.startSession(MediaTime::zero(fps));
        Frame f = Frame::allocate(1920, 1080);
        for (int i = 0; i < 5 * fps; ++i) {
            // The portrait frames turned on their side are as busy as a real 1080p picture.
            cv::Mat src = frameMat(sourceFrames()[std::size_t(i) % 30]);
            cv::Mat dst = frameMat(f);
            cv::transpose(src, dst);
            writer.appendVideo(f.clone(), MediaTime{i, fps});
        }
        if (!writer.finishAndWait()) {
            state.SkipWithError("cannot write the fixture");
            return;
        }
    }
    long frames = 0;
    const long allocationsBefore = bench::heapAllocations();
    for (auto _ : state) {
        auto reader = FrameReader::open(path);
        if (!reader) {
            state.SkipWithError("cannot open");
            return;
        }
        for (;;) {
            auto f = reader->next();
            if (!f || !*f) break;
            benchmark::DoNotOptimize((*f)->frame.data());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["allocations/frame"] = double(bench::heapAllocations() - allocationsBefore) / double(std::max(1L, frames));
}
BENCHMARK(DecodeFullHd)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

void WriteOneMinute(benchmark::State& state) {
    sourceFrames();
    long atTenSeconds = 0, peak = 0;
    long allocations = 0;
    const int frames = 60 * fps;
    for (auto _ : state) {
        long allocationsBefore = 0;
        writeMovie(g_dir->filePath("minute.mp4"), frames, [&](int i) {
            if (i == 10 * fps) {
                atTenSeconds = residentKiB();
                allocationsBefore = bench::heapAllocations();
            }
            if (i % fps == 0) peak = std::max(peak, residentKiB());
            if (i == frames - 1) allocations = bench::heapAllocations() - allocationsBefore;
        });
    }
    state.counters["rss_MB_at_10s"] = atTenSeconds / 1024.0;
    state.counters["rss_MB_peak"] = peak / 1024.0;
    state.counters["growth_MB_after_10s"] = (peak - atTenSeconds) / 1024.0;
    state.counters["allocations/frame"] = double(allocations) / (frames - 10 * fps);
}
BENCHMARK(WriteOneMinute)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void AppendToABusyEncoder(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        MovieWriterSettings s;
        s.path = dir.filePath("Busy.mp4");
        s.video = VideoSettings{VideoCodec::h264, 1920, 1080, 30, 20'000'000, 0, 60};
        s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
        s.realTime = true;
        s.videoQueueCapacity = 3;
        s.audioQueueCapacity = 4;
        MovieWriter writer(s);
        if (!writer.start()) {
            state.SkipWithError("the writer did not start");
            return;
        }
        writer.startSession(MediaTime::zero(30));
        Frame frame = Frame::allocate(1920, 1080);
        frame.image().fill(Qt::darkCyan);
        const std::vector<float> sound(480, 0.1f);
        int accepted = 0, refusedSound = 0;
        double longestMs = 0;
        for (int i = 0; i < 120; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (writer.appendVideo(frame, MediaTime{i, 30})) ++accepted;
            for (int k = 0; k < 7; ++k)
                if (!writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                                   reinterpret_cast<const std::uint8_t*>(sound.data()),
                                                   480,
                                                   MediaTime{std::int64_t(i) * 1600 + k * 480, 48000}}))
                    ++refusedSound;
            longestMs = std::max(longestMs,
                                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        if (!writer.finishAndWait()) {
            state.SkipWithError("the movie was not finished");
            return;
        }
        state.counters["longest_append_ms"] = longestMs;
        state.counters["frames_taken"] = accepted;
        state.counters["sound_refused"] = refusedSound;
    }
}
BENCHMARK(AppendToABusyEncoder)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--output=", 9) == 0) g_outputPath = QString::fromLocal8Bit(argv[i] + 9);
        else args.push_back(argv[i]);
    }
    int count = int(args.size());
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(count, args.data());  // fonts for the generated frames
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
