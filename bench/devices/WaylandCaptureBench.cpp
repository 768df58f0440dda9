// A 1920 × 1080 screen through the capture engine on a Wayland session (the desktop portal
// and PipeWire) beside the X11 grab of a screen of the same size (Xvfb), each with a window
// that writes the time of each of its commits into its pixels: the screen frames per second
// that reach the engine, the latency from a commit until the engine's canvas shows it (read
// back from the dual canvas as the preview hands it to the GUI thread), and the CPU time per
// screen frame of this process and of the display server side (sway, the portal and PipeWire;
// Xvfb). Starts its own headless Wayland session (scripts/wayland-session.sh) and Xvfb.
// Run it pinned to two cores (`taskset -c 0,1`) for the figure of the smallest machine.
#include "capture/CaptureEngine.h"
#include "platform/devices/HostClock.h"
#include "platform/devices/PortalScreenCapture.h"
#include "platform/devices/X11ScreenCapture.h"

#include "support/GuiBench.h"
#include "support/Percentiles.h"
#include "support/WaylandSession.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// The stamped window's colour (the test window's default) and where it sits.
constexpr std::uint32_t kWindowColour = 0xe0c020;
constexpr int kWindowX = 640, kWindowY = 300;

double nowMicroseconds() { return hostTimeSeconds() * 1e6; }

// CPU seconds (user and system) of a process and its threads so far; 0 when it is gone.
double processCpu(int pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Reads the commit time the window wrote into its top-left corner (eight 16 × 16 squares, one
// byte of grey each) from a canvas showing the window scaled: the window is found by its colour.
std::optional<double> stampIn(const Frame& canvas) {
    int minX = canvas.width(), minY = canvas.height(), maxX = -1;
    for (int y = 0; y < canvas.height(); y += 2) {
        const std::uint8_t* row = canvas.row(y);
        for (int x = 0; x < canvas.width(); x += 2) {
            const std::uint8_t* p = row + x * 4;
            if (std::abs(p[2] - 0xe0) < 6 && std::abs(p[1] - 0xc0) < 6 && std::abs(p[0] - 0x20) < 6) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
            }
        }
    }
    if (maxX < 0) return std::nullopt;
    const double scale = double(maxX - minX + 2) / 640.0;
    std::uint64_t t = 0;
    for (int k = 0; k < 8; ++k) {
        const int x = minX + int((16 * k + 8) * scale), y = minY + int(8 * scale);
        if (x >= canvas.width() || y >= canvas.height()) return std::nullopt;
        const std::uint8_t* p = canvas.pixel(x, y);
        if (std::abs(p[0] - p[1]) > 1 || std::abs(p[1] - p[2]) > 1) return std::nullopt;
        t = t << 8 | p[1];
    }
    return double(t);
}

struct Figures {
    std::mutex lock;
    std::vector<double> latenciesMs;
    std::atomic<long> screenFrames{0};
};

// Runs the engine on `service`'s main display for `seconds`, noting the latency of each canvas
// that shows a new stamp.
void measure(benchmark::State& state, const std::shared_ptr<ScreenCaptureService>& service,
             const std::function<double()>& serverCpu) {
    auto content = service->shareableContent(true, true);
    if (!content || content->displays.empty()) {
        state.SkipWithError("no display");
        return;
    }
    const ShareableDisplay display = *content->display(content->mainDisplayID);
    CaptureEngine::Services services;
    services.screens = service;
    CaptureEngine engine(services);
    Figures figures;
    double lastStamp = 0;
    engine.setPreviewSink([&](const Frame& canvas) {
        const double seen = nowMicroseconds();
        const auto stamp = stampIn(canvas);
        if (!stamp || *stamp == lastStamp || *stamp > seen || seen - *stamp > 2e6) return;
        lastStamp = *stamp;
        std::lock_guard guard(figures.lock);
        figures.latenciesMs.push_back((seen - *stamp) / 1000.0);
    });
    engine.setLayout(Layout{});
    engine.setFollowRegion(display.frame);
    if (!engine.screen().start(ContentFilter::display(display), 60, false, true, std::nullopt, false, false)) {
        state.SkipWithError("the screen stream did not start");
        return;
    }
    engine.setRenderRate(60);
    engine.startRendering();
    bench::runEventsFor(1000);  // pools, segments and the stream settle

    Frame previous;
    long frames = 0;
    const double cpu0 = bench::processCpuSeconds(), server0 = serverCpu();
    const double t0 = hostTimeSeconds();
    {
        std::lock_guard guard(figures.lock);
        figures.latenciesMs.clear();
    }
    for (auto _ : state) {
        // New screen frames, counted as the engine sees them each few milliseconds.
        const double end = hostTimeSeconds() + 5;
        while (hostTimeSeconds() < end) {
            const Frame latest = engine.screen().latest();
            if (!latest.isNull() && !latest.sharesMemoryWith(previous)) {
                ++frames;
                previous = latest;
            }
            bench::runEventsFor(2);
        }
    }
    const double elapsed = hostTimeSeconds() - t0;
    const double cpu = bench::processCpuSeconds() - cpu0, server = serverCpu() - server0;
    engine.setActive(false);
    engine.screen().stop();
    std::vector<double> latencies;
    {
        std::lock_guard guard(figures.lock);
        latencies = figures.latenciesMs;
    }
    state.counters["width"] = display.width();
    state.counters["height"] = display.height();
    state.counters["screen_fps"] = double(frames) / elapsed;
    std::sort(latencies.begin(), latencies.end());
    state.counters["latency_n"] = double(latencies.size());
    state.counters["latency_p50_ms"] = latencies.empty() ? 0 : bench::percentile(latencies, 0.5);
    state.counters["latency_p95_ms"] = latencies.empty() ? 0 : bench::percentile(latencies, 0.95);
    state.counters["cpu_ms_per_frame"] = frames ? cpu * 1000 / double(frames) : 0;
    state.counters["server_cpu_ms_per_frame"] = frames ? server * 1000 / double(frames) : 0;
}

void BM_PortalScreenReachesTheCanvas(benchmark::State& state) {
    test::WaylandSession session(QStringLiteral("%1x%2").arg(kWidth).arg(kHeight));
    if (!session.started()) {
        state.SkipWithError(session.failure().toStdString().c_str());
        return;
    }
    if (!session.showWindow({"--stamp"})) {
        state.SkipWithError("the test window did not show");
        return;
    }
    session.swaymsg({QStringLiteral("[app_id=brimvo-test-window] move position %1 %2").arg(kWindowX).arg(kWindowY)});
    std::vector<int> pids;
    QFile list(session.folder() + QStringLiteral("/pids"));
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray& line : list.readAll().split('\n'))
            if (const QList<QByteArray> parts = line.split(' '); parts.size() == 2 && parts[0] != "dbus")
                pids.push_back(parts[1].toInt());
    PortalScreenCaptureOptions options;
    options.bus = session.bus();
    options.loadRestoreToken = [] { return std::string(); };
    options.saveRestoreToken = [](const std::string&) {};
    measure(state, makePortalScreenCaptureService(options), [&pids] {
        double sum = 0;
        for (int pid : pids) sum += processCpu(pid);
        return sum;
    });
}

// An X11 window of the same colour whose top-left squares a thread of its own repaints with the
// time of each change, 60 times a second: the server paints window backgrounds itself.
class StampedX11Window {
public:
    StampedX11Window() {
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const std::uint32_t colour[] = {kWindowColour, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, kWindowX, kWindowY, 640, 480, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          colour);
        for (int k = 0; k < 8; ++k) {
            m_squares[k] = xcb_generate_id(m_c);
            const std::uint32_t grey[] = {0};
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_squares[k], m_window, std::int16_t(16 * k), 0, 16, 16, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, grey);
            xcb_map_window(m_c, m_squares[k]);
        }
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto t = std::uint64_t(nowMicroseconds());
                for (int k = 0; k < 8; ++k) {
                    const std::uint32_t g = std::uint32_t(t >> (56 - 8 * k)) & 0xffu;
                    const std::uint32_t pixel[] = {g << 16 | g << 8 | g};
                    xcb_change_window_attributes(m_c, m_squares[k], XCB_CW_BACK_PIXEL, pixel);
                    xcb_clear_area(m_c, 0, m_squares[k], 0, 0, 0, 0);
                }
                std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
                std::this_thread::sleep_for(std::chrono::microseconds(16667));
            }
        });
    }
    ~StampedX11Window() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_window_t m_squares[8] = {};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_X11ScreenReachesTheCanvas(benchmark::State& state) {
    // A private Xvfb of the same size.
    int n = 170;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
    const std::string name = ":" + std::to_string(n);
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp", "+extension", "RANDR",
               "+extension", "Composite", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", name.c_str(), 1);
    {
        StampedX11Window window;
        measure(state, makeX11ScreenCaptureService(), [xvfb] { return processCpu(xvfb); });
    }
    if (before) setenv("DISPLAY", kept.c_str(), 1);
    else unsetenv("DISPLAY");
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
}

BENCHMARK(BM_PortalScreenReachesTheCanvas)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X11ScreenReachesTheCanvas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
