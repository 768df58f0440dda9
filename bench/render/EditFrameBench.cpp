// One edited output frame, against a plain copy of a frame of the same size:
//   Dual:    1080 × 1920 dual recording with a camera band, a camera look, a divider, a zoom
//            easing in with motion blur, the pointer and a caption page.
//   Desktop: 1920 × 1080 desktop recording rebuilt from its screen and camera pictures: the
//            camera bubble, a turned screen card (tilt scene) and a caption page.
//   Copy:    image::copy of a frame of that size (the floor any renderer pays once).
// Run pinned: `taskset -c 0` (one core; Threads(1)) and `taskset -c 0,1` (two frames in flight,
// as the player renders them; Threads(2)). Reports ms per frame (wall time over all frames of
// all threads) and the ratio to the copy.
#include "capture/ScreenSource.h"
#include "platform/image/ImageOps.h"
#include "render/EditRenderer.h"
#include "support/CopyYardstick.h"
#include "support/GuiBench.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>

using namespace tessary;

namespace {

Frame picture(int width, int height, double phase) {
    Frame f = Frame::allocate(width, height);
    image::linearGradient(f, {0, 0}, Color{0.2 + 0.1 * phase, 0.3, 0.6, 1}, {double(width), double(height)},
                          Color{0.9, 0.7, 0.2, 1});
    for (int i = 0; i < 12; ++i)
        image::fillRect(f, {double(i * width / 12), double(height / 3), double(width / 30), double(height / 3)},
                        Color{0.1 * (i % 3), 0.8, 0.3, 1});
    return f;
}

Captions captions() {
    Captions c;
    c.style.choose(CaptionPreset::pop);
    const char* texts[] = {"Every", "frame", "needs", "captions", "drawn", "quickly"};
    double t = 1.5;
    for (const char* text : texts) {
        c.words.push_back({Uuid::create(), text, t, t + 0.28});
        t += 0.3;
    }
    return c;
}

std::shared_ptr<const CursorTimeline> movingPointer() {
    CursorTrack track;
    for (int i = 0; i <= 300; ++i) {
        const double t = i / 60.0;
        track.append(CursorSample{{0.3 + 0.2 * std::sin(t), 0.2 + 0.1 * std::cos(t)}, 0.01, CursorKind::arrow, true}, t);
    }
    track.clicks = {1.9};
    return std::make_shared<const CursorTimeline>(*CursorTimeline::make(track));
}

struct Scene {
    std::shared_ptr<EditFrameRenderer> renderer;
    Frame recorded, screen, camera;
    double time = 2;
};

Scene dualScene(double motionBlur = 1) {
    EditDocument document(5.0);
    auto box = std::make_shared<LookBox>();
    CameraLook look;
    look.brightness = 0.2;
    look.contrast = 0.15;
    look.warmth = 0.2;
    look.vignette = 0.3;
    box->setValue(look);
    DividerSettings divider;
    divider.style = DividerStyle::line;
    box->setDividerValue(divider);
    // At 2.0 s the zoom is still easing in (ramp 0.6 s from 1.6 s): the motion blur samples it.
    box->setZoomsValue({ZoomRegion{Uuid::create(), 1.6, 4, 2, {0.4, 0.4}, std::nullopt}});
    CursorSettings cursor;
    cursor.motionBlur = motionBlur;
    box->setCursorValue(cursor);
    box->setCaptionsValue(captions());
    Composition asset;
    Scene s;
    s.renderer = lookComposition(document, asset, box, std::vector<CameraRegion>{{0, {0, 0.5, 1, 0.5}}}, movingPointer(),
                                 std::nullopt, {1080, 1920}, 30, std::make_shared<Relayout>(),
                                 std::make_shared<DesktopEditCompositor>())
                     .renderer;
    s.recorded = picture(1080, 1920, 0);
    return s;
}

Scene desktopScene() {
    EditDocument document(5.0);
    auto box = std::make_shared<LookBox>();
    box->setCaptionsValue(captions());
    SceneRegion tilt;
    tilt.id = Uuid::create();
    tilt.start = 0;
    tilt.end = 5;
    tilt.kind = SceneKind::tilt;
    box->setScenesValue({tilt});
    SourceInfo sources;
    SourceInfo::Frame f;
    f.layout.mode = CaptureMode::desktop;
    sources.frames = {f};
    sources.hasScreen = true;
    sources.hasCamera = true;
    Composition asset;
    asset.addTrack(MediaKind::video, 1);
    asset.addTrack(MediaKind::video, 101);
    asset.addTrack(MediaKind::video, 102);
    Scene s;
    s.renderer = lookComposition(document, asset, box, std::nullopt, movingPointer(), sources, {1920, 1080}, 30,
                                 std::make_shared<Relayout>(), std::make_shared<DesktopEditCompositor>())
                     .renderer;
    s.recorded = picture(1920, 1080, 0);
    s.screen = picture(1920, 1080, 1);
    s.camera = picture(1280, 720, 2);
    return s;
}

template <class Work>
void run(benchmark::State& state, Work work) {
    static std::atomic<long long> frames{0};
    static std::chrono::steady_clock::time_point start;
    if (state.thread_index() == 0) {
        frames = 0;
        work();  // caches and pools reach their sizes
        start = std::chrono::steady_clock::now();
    }
    for (auto _ : state) {
        work();
        ++frames;
    }
    if (state.thread_index() == 0) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.counters["ms_per_frame"] = ms / double(std::max(1LL, frames.load()));
    }
}

double copyMs(int width, int height) { return bench::copyMs(picture(width, height, 0)); }

void BM_Dual(benchmark::State& state) {
    static Scene scene = dualScene();
    run(state, [&] { benchmark::DoNotOptimize(scene.renderer->transitionPass(scene.recorded, {}, {}, scene.time)); });
    if (state.thread_index() == 0) {
        const double copy = copyMs(1080, 1920);
        state.counters["copy_ms"] = copy;
        state.counters["ratio"] = state.counters["ms_per_frame"] / copy;
    }
}

void BM_DualNoBlur(benchmark::State& state) {
    static Scene scene = dualScene(0);
    run(state, [&] { benchmark::DoNotOptimize(scene.renderer->transitionPass(scene.recorded, {}, {}, scene.time)); });
}
BENCHMARK(BM_DualNoBlur)->Threads(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Desktop(benchmark::State& state) {
    static Scene scene = desktopScene();
    run(state, [&] {
        benchmark::DoNotOptimize(scene.renderer->transitionPass(scene.recorded, scene.screen, scene.camera, scene.time));
    });
    if (state.thread_index() == 0) {
        const double copy = copyMs(1920, 1080);
        state.counters["copy_ms"] = copy;
        state.counters["ratio"] = state.counters["ms_per_frame"] / copy;
    }
}

BENCHMARK(BM_Dual)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Desktop)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
