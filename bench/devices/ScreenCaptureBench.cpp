// How long a full-size frame of a 2560 × 1440 display takes from the grab until the capture
// engine can take it (the screen source's newest frame), against one frame interval at 60 fps.
// Runs on the display in DISPLAY, or starts a private Xvfb of that size when there is none.
#include "capture/ScreenSource.h"
#include "support/HeapCounter.h"

#include "platform/devices/HostClock.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace tessary {
namespace {

// A private Xvfb of 2560 × 1440 when no display is given.
class PrivateDisplay {
public:
    // With DISPLAY set, nothing is started and m_pid stays -1, so the destructor leaves the
    // existing server alone.
    PrivateDisplay() {
        if (std::getenv("DISPLAY")) return;
        // Takes the first display number from 150 up without a socket file: with X150 and X151
        // present, the result is :152.
        int n = 150;
        while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
        const std::string name = ":" + std::to_string(n);
        m_pid = fork();
        if (m_pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp", "+extension", "RANDR",
                   "+extension", "Composite", static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit ends the child without running the exit
            // handlers and static destructors it copied from the parent.
            _exit(127);
        }
        // Set in the parent before any capture service is created, so X connections opened later
        // find the new server.
        setenv("DISPLAY", name.c_str(), 1);
        // The socket file shows that the server has come up; the wait is at most 100 polls of 50
        // ms, about 5 s.
        for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~PrivateDisplay() {
        // The test matters because kill with -1 would signal every process this user may signal; a
        // failed fork leaves -1 here too.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Reaps the child, so it does not remain as a zombie.
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

// The stream feeds the screen source exactly as in the application, and notes when each
// frame has become the source's newest.
struct Probe {
    // Guards frames and lastDelay, which the frame handler writes and the benchmark loop reads.
    std::mutex lock;
    std::condition_variable arrived;
    long frames = 0;
    double lastDelay = 0;
};

void BM_FullSizeFrameReachesTheEngine(benchmark::State& state) {
    // Static, so repeated runs of this function share one server, which is stopped at process
    // exit.
    static PrivateDisplay display;
    auto service = ScreenCaptureService::standard();
    auto content = service->shareableContent(true, true);
    if (!content || content->displays.empty()) {
        state.SkipWithError("no display");
        return;
    }
    const ShareableDisplay& d = *content->display(content->mainDisplayID);
    ScreenSource source(service);
    // The frame handler holds source and probe by reference; both are declared before the stream
    // and so are destroyed after it.
    Probe probe;
    ScreenStreamConfiguration config;
    config.width = d.width();
    config.height = d.height();
    config.minimumFrameInterval = {1, 60};
    config.showsCursor = false;
    config.queueDepth = 5;
    auto stream = service->makeStream(ContentFilter::display(d), config, nullptr);
    if (!stream) {
        state.SkipWithError("no stream");
        return;
    }
    auto output = (*stream)->addScreenOutput(
        [&](const ScreenSample& s) {
            source.didOutputScreenSample(s);
            // Read after the source has taken the sample, so the handover counts, but before
            // locking, so waiting for the benchmark thread does not.
            const double delay = hostTimeSeconds() - s.info.displayTime;
            std::lock_guard g(probe.lock);
            ++probe.frames;
            probe.lastDelay = delay;
            probe.arrived.notify_all();
        },
        ScreenSource::queueLabel);
    if (!output) {
        state.SkipWithError("stream refused the frame output");
        return;
    }
    if (!(*stream)->startCapture()) {
        state.SkipWithError("stream did not start");
        return;
    }
    // Warm up: pools and segments reach their size.
    {
        std::unique_lock g(probe.lock);
        // Ends at ten frames or after 2 s, whichever comes first.
        probe.arrived.wait_for(g, std::chrono::seconds(2), [&] { return probe.frames >= 10; });
    }
    const double interval = 1.0 / 60;
    double worst = 0, total = 0;
    long within = 0, measured = 0;
    const long allocationsBefore = bench::heapAllocations();
    long framesBefore = 0;
    {
        std::lock_guard g(probe.lock);
        framesBefore = probe.frames;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_lock g(probe.lock);
        // Only a frame arriving after this point ends the wait. If two arrive before this thread
        // wakes, the delay of the newer is used.
        const long seen = probe.frames;
        probe.arrived.wait_for(g, std::chrono::seconds(1), [&] { return probe.frames > seen; });
        const double delay = probe.lastDelay;
        g.unlock();
        // Reports the frame's delay as the iteration's time, not the time spent waiting for it.
        state.SetIterationTime(delay);
        worst = std::max(worst, delay);
        total += delay;
        // Adds 1 or 0: against an interval of about 16.7 ms, a 12 ms delay counts and a 20 ms one
        // does not.
        within += delay < interval;
        ++measured;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long frames = 0;
    {
        std::lock_guard g(probe.lock);
        // Counts every delivery since the warm-up, including frames the loop did not sample, so it
        // can exceed measured.
        frames = probe.frames - framesBefore;
    }
    (*stream)->stopCapture();
    const Frame last = source.latest();
    state.counters["width"] = last.width();
    state.counters["height"] = last.height();
    state.counters["interval_ms"] = interval * 1000;
    state.counters["mean_ms"] = measured ? total / double(measured) * 1000 : 0;
    state.counters["worst_ms"] = worst * 1000;
    state.counters["within_interval"] = measured ? double(within) / double(measured) : 0;
    state.counters["frames_per_s"] = elapsed > 0 ? double(frames) / elapsed : 0;
    state.counters["allocs_per_frame"] = frames ? double(bench::heapAllocations() - allocationsBefore) / double(frames) : 0;
    state.SetBytesProcessed(std::int64_t(measured) * last.width() * last.height() * 4);
}

// The count is fixed because manual time sums only the delays; otherwise the library would choose
// iterations from that sum. At 60 fps, 240 frames take about 4 s.
BENCHMARK(BM_FullSizeFrameReachesTheEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace
}  // namespace tessary

BENCHMARK_MAIN();
