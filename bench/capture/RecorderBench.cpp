// A recording in real time: generated 1080 × 1920 canvas frames at 30 fps with a microphone and a
// system-sound track and both source movies (a 1920 × 1080 screen, a 1280 × 720 camera).
// Figures: frames dropped (canvas, screen and camera movies), the encoding load in cores, the
// CPU time per frame, and the resident memory after 10 s, at the end, at its peak and its
// growth after the first 10 s (none when the queues are bounded). A second run hands the
// frames over four times slower than real time: its CPU per frame is the cost of the three
// encodes on a machine of any load. A third runs in real time beside a competing load the
// benchmark starts itself (a thread busy half of every 10 ms, on the cores the benchmark may
// use), so the figure of a machine that is doing something else is the same in every run;
// the load's own CPU time is not counted.
// How far the recording's own movie is behind, which depends less on the machine's load than
// its drops do: the canvas frames waiting for its encoder (sampled as each frame comes), their
// highest in the first 5 s and after, and the time into the take at which the first 5 s last
// had two or more waiting (0: never).
// TESSARY_BENCH_SECONDS sets the length (default 60); TESSARY_BENCH_KEEP keeps the files.
#include "MovingPicture.h"

#include "capture/Recorder.h"

#include "platform/core/AllocatorTuning.h"
#include "platform/files/Files.h"
#include "platform/image/FramePool.h"
#include "platform/media/MovieInfo.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <future>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessary;

namespace {

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

PcmBuffer toneBuffer(int channels, int frames) {
    PcmBuffer b;
    b.format = {48000, channels, SampleFormat::float32};
    b.frameCount = frames;
    b.bytes.resize(std::size_t(frames * channels) * sizeof(float));
    auto* out = reinterpret_cast<float*>(b.bytes.data());
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = float(0.2 * std::sin(2 * M_PI * 440 * i / 48000.0));
    return b;
}

// Spins for the first half of every 10 ms and sleeps for the other half until stopped, on
// whichever core the scheduler gives it; tells the CPU time it used.
class CompetingLoad {
public:
    CompetingLoad() {
        m_thread = std::thread([this] {
            const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            auto period = std::chrono::steady_clock::now();
            while (!m_stop.load(std::memory_order_relaxed)) {
                const auto busyUntil = period + std::chrono::milliseconds(5);
                while (std::chrono::steady_clock::now() < busyUntil) {}
                period += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(period);
            }
            m_cpuSeconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        });
    }
    // Stops the load and returns its CPU seconds.
    double stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        return m_cpuSeconds;
    }
    ~CompetingLoad() { stop(); }

private:
    std::atomic<bool> m_stop{false};
    double m_cpuSeconds = 0;
    std::thread m_thread;
};

// Arguments: how many times slower than real time the frames are handed over (1: real time),
// and whether the competing load runs (1) or not (0).
// Slowed down, every encoder keeps up even on a loaded machine, so the CPU time per frame of
// the three encodes is their whole cost: `cores_at_30fps` is what a real-time recording needs.
void BM_RecordInRealTime(benchmark::State& state) {
    mapLargeBuffersApart();  // the allocator as the application's main() sets it up
    const int slower = std::max<int>(1, int(state.range(0)));
    const bool loaded = state.range(1) != 0;
    const double seconds = (qEnvironmentVariableIsSet("TESSARY_BENCH_SECONDS")
                                ? qEnvironmentVariable("TESSARY_BENCH_SECONDS").toDouble()
                                : 60.0) /
                           slower;
    constexpr int fps = 30;
    const int frames = int(seconds * fps);

    for (auto _ : state) {
        QTemporaryDir dir;
        dir.setAutoRemove(!qEnvironmentVariableIsSet("TESSARY_BENCH_KEEP"));
        const QString movie = dir.filePath("Bench.mp4");
        auto pool = FramePool::create("bench", 8);
        bench::MovingPicture canvas(pool, 1080, 1920, 1), screen(pool, 1920, 1080, 2), camera(pool, 1280, 720, 3);
        PcmBuffer microphone = toneBuffer(1, 1600), system = toneBuffer(2, 1600);

        Recorder recorder;
        Recorder::Configuration c;
        c.url = movie;
        c.width = 1080;
        c.height = 1920;
        c.fps = fps;
        c.bitrate = 12'000'000;
        c.includesAudio = true;
        c.includesSystemAudio = true;
        c.tracksCursor = true;
        c.recordsSources = true;
        if (auto started = recorder.start(c); !started) {
            state.SkipWithError(started.error().message().toStdString().c_str());
            return;
        }

        std::optional<CompetingLoad> load;
        if (loaded) load.emplace();
        const double wall0 = cpuSeconds(CLOCK_MONOTONIC);
        const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        double makerCpu = 0, rssAt10 = 0, rssPeak = 0;
        std::vector<double> rssEachSecond;
        const auto begin = std::chrono::steady_clock::now();
        const MediaTime clock0 = MediaTime::fromSeconds(5000, 1'000'000'000);
        int waitingPeakStart = 0, waitingPeakLater = 0;
        double behindUntil = 0;
        for (int n = 0; n < frames; ++n) {
            const MediaTime t = clock0 + MediaTime{n, fps};
            const int waiting = recorder.canvasFramesWaiting();
            if (n < 5 * fps) {
                waitingPeakStart = std::max(waitingPeakStart, waiting);
                if (waiting >= 2) behindUntil = double(n) / fps;
            } else {
                waitingPeakLater = std::max(waitingPeakLater, waiting);
            }
            const double make0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            Recorder::Sources sources;
            sources.screen = screen.make(n);
            sources.camera = camera.make(n);
            const Frame picture = canvas.make(n);
            makerCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - make0;
            recorder.appendVideo(picture, t, Rect{0, 0.5, 1, 0.5}, CursorSample{{0.5, 0.25}, 0.001, CursorKind::arrow, true},
                                 n % 30 == 0, sources);
            microphone.time = t;
            system.time = t;
            recorder.appendAudio(microphone.view());
            recorder.appendSystemAudio(system.view());
            if (n == 10 * fps) rssAt10 = residentMegabytes();
            if (n % fps == 0) {
                rssEachSecond.push_back(residentMegabytes());
                rssPeak = std::max(rssPeak, rssEachSecond.back());
            }
            std::this_thread::sleep_until(begin + std::chrono::microseconds(std::int64_t((n + 1) * 1e6 * slower / fps)));
        }
        const double rssEnd = residentMegabytes();
        const double wall = cpuSeconds(CLOCK_MONOTONIC) - wall0;
        const double loadCpu = load ? load->stop() : 0;
        const double encodeCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - makerCpu - loadCpu;

        std::promise<Result<Recorder::Finished, RecorderError>> done;
        const auto finish0 = std::chrono::steady_clock::now();
        recorder.finish([&](Result<Recorder::Finished, RecorderError> r) { done.set_value(std::move(r)); });
        auto result = done.get_future().get();
        const double finishSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - finish0).count();
        if (!result) {
            state.SkipWithError(result.error().message().toStdString().c_str());
            return;
        }
        const auto framesIn = [](const QString& path) -> double {
            auto info = MovieInfo::probe(path);
            if (!info || !info->firstVideoTrack()) return 0;
            return double(info->firstVideoTrack()->frameCount);
        };
        state.counters["frames"] = frames;
        // The frames the recorder kept: the movie's own count also holds the pictures repeated
        // across a gap of dropped ones.
        state.counters["dropped_canvas"] = double(frames - result->framesKept);
        state.counters["dropped_screen"] = frames - framesIn(files::sidecarPath(movie, ".screen.mov"));
        state.counters["dropped_camera"] = frames - framesIn(files::sidecarPath(movie, ".camera.mov"));
        state.counters["encode_cores"] = encodeCpu / wall;
        // CPU of everything but the picture making, per frame, and what it comes to in real time.
        state.counters["cpu_ms_per_frame"] = 1000 * encodeCpu / frames;
        state.counters["cores_at_30fps"] = encodeCpu / frames * fps;
        state.counters["rss_10s_MB"] = rssAt10;
        state.counters["rss_end_MB"] = rssEnd;
        state.counters["rss_peak_MB"] = std::max(rssPeak, rssEnd);
        // Growth after the first 10 s: the highest of the last 10 s against the highest of the
        // 10 s after the first (a single reading moves by whole pictures with the queues).
        if (rssEachSecond.size() >= 30) {
            const auto highest = [&](std::size_t from, std::size_t to) {
                return *std::max_element(rssEachSecond.begin() + std::ptrdiff_t(from),
                                         rssEachSecond.begin() + std::ptrdiff_t(to));
            };
            state.counters["rss_growth_MB"] = highest(rssEachSecond.size() - 10, rssEachSecond.size()) - highest(10, 20);
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["maxrss_MB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["finish_s"] = finishSeconds;
        state.counters["waiting_peak_5s"] = waitingPeakStart;
        state.counters["waiting_peak_after"] = waitingPeakLater;
        state.counters["behind_until_s"] = behindUntil;
        if (load) state.counters["load_cores"] = loadCpu / wall;
        state.SetIterationTime(wall);
    }
}

BENCHMARK(BM_RecordInRealTime)->Args({1, 0})->Args({4, 0})->Args({1, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
