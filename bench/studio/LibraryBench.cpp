// The library of 500 recordings (small movies with generated sidecars): the first launch without
// an index (the list shown, then every kind and duration found by the background sweep), a
// launch with the index (read, scan and merge; no movie opened), the folder scan alone, and a
// rescan of an unchanged folder. Each reports milliseconds per run.
#include "document/CameraTrackStore.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "studio/Library.h"

#include "support/GuiBench.h"
#include "support/SmallMovie.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace tessary;

namespace {

constexpr int recordingCount = 500;

// The folder, made once per run: recordings of every kind, one in ten an export.
struct Fixture {
    // Declared first because members are initialised in declaration order, and both paths below
    // are built from it.
    QTemporaryDir dir;
    QString folder = dir.filePath("Recordings");
    QString cache = dir.filePath("Cache");

    Fixture() {
        (void)files::ensureFolder(folder);
        (void)files::ensureFolder(cache);
        const QString first = dir.filePath("movie.mp4");
        bench::writeSmallMovie(first, 10);
        // Indexes 9, 19 and so on up to 499 get an export's name, 50 in total. The capture mode
        // repeats every three (0 dual, 1 desktop, 2 camera), so exports occur in each mode: 9 is
        // dual, 19 desktop, 29 camera.
        for (int i = 0; i < recordingCount; ++i) {
            const QString path = files::appendingPathComponent(folder, bench::recordingName(i, i % 10 == 9));
            QFile::copy(first, path);
            SourceInfo sources;
            Layout layout;
            layout.mode = i % 3 == 0 ? CaptureMode::dual : i % 3 == 1 ? CaptureMode::desktop : CaptureMode::camera;
            sources.frames.push_back({0, layout, std::nullopt});
            (void)SourceStore::save(sources, path);
            if (i % 3 == 2) (void)CameraTrackStore::save({{0, Rect{0, 0, 1, 1}}}, path);
        }
    }
    QString indexFile() const { return LibraryIndex::filePath(folder); }
    Library::Options options() const { return {folder, cache, {}}; }
};

// Built at the first call and shared by the benchmarks that follow, so an index file one of them
// leaves is still there for the next.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Polls the condition while delivering queued Qt events, for state that changes through the event
// loop. The 200 microsecond sleep keeps the wait from burning a core, and it also limits how
// finely a timing that ends here can resolve.
void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
}

bool sweepDone(const Library& library) {
    return library.runningLoads() == 0 && library.wantedQueue().isEmpty() && library.unreadCount() == 0;
}

void firstLaunch(benchmark::State& state) {
    Fixture& f = fixture();
    double shownMs = 0, sweptMs = 0;
    for (auto _ : state) {
        // Each iteration has to start without an index, whatever the previous one left in the
        // folder.
        QFile::remove(f.indexFile());
        QElapsedTimer clock;
        clock.start();
        auto library = std::make_unique<Library>(f.options());
        shownMs += clock.nsecsElapsed() / 1e6;
        spinUntil([&] { return sweepDone(*library); });
        sweptMs += clock.nsecsElapsed() / 1e6;
        // Tearing the library down is kept out of the measured time.
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["list_shown_ms"] = shownMs / double(state.iterations());
    state.counters["all_details_ms"] = sweptMs / double(state.iterations());
}

void launchWithIndex(benchmark::State& state) {
    Fixture& f = fixture();
    {
        // A complete index, as the first launch leaves it.
        QFile::remove(f.indexFile());
        Library library(f.options());
        // Waits for a kind per recording before flushing, so the index is written from all 500.
        // The block then destroys this library before timing begins.
        spinUntil([&] { return library.kinds().size() == recordingCount; });
        library.flushIndex();
    }
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto library = std::make_unique<Library>(f.options());
        ms += clock.nsecsElapsed() / 1e6;
        // No events have been processed here since construction, so the kinds counted were present
        // as the constructor returned. Fewer than 450 (500 * 9 / 10) fails the run instead of
        // reporting a launch that did not profit from the index.
        if (library->kinds().size() < recordingCount * 9 / 10) state.SkipWithError("index not used");
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["read_scan_merge_ms"] = ms / double(state.iterations());
}

void scanAlone(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(LibraryItem::scan(f.folder));
}

void warmRescan(benchmark::State& state) {
    Fixture& f = fixture();
    Library library(f.options());
    // The first sweep ends before timing starts, so its loads do not run alongside the measured
    // rescans.
    spinUntil([&] { return sweepDone(library); });
    for (auto _ : state) {
        library.reload();
        spinUntil([&] { return !library.isScanning(); });
    }
}

}  // namespace

// Wall time is reported because the waits sleep, and the main thread's CPU time would leave that
// out.
BENCHMARK(firstLaunch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(launchWithIndex)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(scanAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(warmRescan)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tessary::bench::runWithoutGui(argc, argv); }
