// What the library's pictures of a desktop take cost, against a camera take's: a desktop card is
// composed through the edit preview from the screen and camera movies (with the privacy blur when
// the style hides text), a camera take's is one decoded frame of its movie. For a small generated
// take (1 s, a 640 x 360 screen, a 320 x 240 camera or none, drawn on the 1920 x 1080 canvas),
// with and without the blur (after the scan) and with and without the camera: the card (detail
// load with its picture, nothing cached) and the 16-frame skimming strip (480 pixels), each in
// milliseconds per draw and the peak of extra resident memory (MB) over the runs. One draw before
// the runs opens what a process opens once (decoders' and OpenCV's pools), so the memory figure is
// that of a draw; run one case per process (--benchmark_filter) for it.
#include "DesktopTakeFixture.h"

#include "platform/files/Files.h"
#include "studio/Filmstrip.h"
#include "studio/LibraryDetails.h"
#include "support/GuiBench.h"
#include "support/PeakMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

using namespace tessary;

namespace {

enum class Take { camera, desktop, desktopNoCamera };

struct Fixture {
    QTemporaryDir dir;
    QString cache = dir.filePath("Cache");
    test::DesktopTake withCamera, withoutCamera;
    QString cameraTake = dir.filePath("Recordings/Camera.mp4");

    Fixture() {
        (void)files::ensureFolder(dir.filePath("Recordings"));
        withCamera.write(dir.filePath("Recordings/Desktop.mp4"), true, test::recordedStyle(false));
        withoutCamera.write(dir.filePath("Recordings/Screen only.mp4"), false, test::recordedStyle(false));
        withCamera.writeScan();
        withoutCamera.writeScan();
        // A camera take of the same movie: no sidecars, so its card is its movie's frame.
        if (!QFile::copy(withCamera.movie, cameraTake)) std::abort();
    }
    // The take drawn, its style's switch set as asked.
    QString prepare(Take take, bool blur) const {
        if (take == Take::camera) return cameraTake;
        const test::DesktopTake& t = take == Take::desktop ? withCamera : withoutCamera;
        t.editStyle(test::recordedStyle(blur));
        return t.movie;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state, double ms, double peakMb) {
    state.counters["ms_per_draw"] = ms / double(state.iterations());
    state.counters["peak_extra_MB"] = peakMb;
}

void card(benchmark::State& state) {
    Fixture& f = fixture();
    const QString movie = f.prepare(Take(state.range(0)), state.range(1) != 0);
    const auto emptyCache = [&] {
        // Nothing cached: every run draws the card.
        QDir(f.cache).removeRecursively();
        (void)files::ensureFolder(f.cache);
    };
    emptyCache();
    (void)LibraryDetails::load(movie, std::nullopt, true, false, f.cache);
    double ms = 0, peakMb = 0;
    for (auto _ : state) {
        emptyCache();
        const test::PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const LibraryDetails details = LibraryDetails::load(movie, std::nullopt, true, false, f.cache);
        ms += double(clock.nsecsElapsed()) / 1e6;
        peakMb = std::max(peakMb, memory.extraMb());
        if (details.thumbnail.isNull()) state.SkipWithError("no card");
    }
    report(state, ms, peakMb);
}

void filmstrip(benchmark::State& state) {
    Fixture& f = fixture();
    const QString movie = f.prepare(Take(state.range(0)), state.range(1) != 0);
    const std::atomic_bool notCancelled = false;
    (void)Filmstrip::make(movie, 480, notCancelled);
    double ms = 0, peakMb = 0;
    for (auto _ : state) {
        const test::PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const auto frames = Filmstrip::make(movie, 480, notCancelled);
        ms += double(clock.nsecsElapsed()) / 1e6;
        peakMb = std::max(peakMb, memory.extraMb());
        if (!frames || frames->size() != std::size_t(Filmstrip::frameCount)) state.SkipWithError("frames missing");
    }
    report(state, ms, peakMb);
}

// Arguments: the take (0 camera, 1 desktop, 2 desktop without camera), the blur (0 off, 1 on).
void cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"take", "blur"});
    b->Args({0, 0});
    for (int take : {1, 2})
        for (int blur : {0, 1}) b->Args({take, blur});
}

}  // namespace

BENCHMARK(card)->Apply(cases)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(filmstrip)->Apply(cases)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The take's screen text is drawn with a font: a GUI application, needing no display.
int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
