// The cost of one sidecar checkpoint of a recording, after a minute and after three hours of
// pointer samples (30 a second, a click every two seconds, a camera move and a layout change a
// minute): what a checkpoint appends to the recording's journal (two seconds of samples,
// flushed to the disk), against rewriting the whole pointer sidecar as checkpoints once did.
// Figures: milliseconds per checkpoint (median, 99th percentile, worst) and bytes written each
// time. The files go to the run's scratch folder (TMPDIR): point it at the disk recordings use.
#include "support/Percentiles.h"
#include "support/ScratchFolder.h"

#include "document/CursorTrack.h"
#include "document/RecordingJournal.h"
#include "platform/files/Files.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace tessary;

namespace {

constexpr int kFps = 30;
constexpr int kCheckpointSamples = 2 * kFps;  // a checkpoint every two movie seconds

// Pointer samples from sample `from` for `count` samples, with their clicks, camera moves and
// layout changes.
RecordingJournal::Entries stretch(int from, int count) {
    RecordingJournal::Entries e;
    CursorTrack& t = e.cursorTrack.emplace();
    t.showsCursor = false;
    SourceInfo& s = e.sourceInfo.emplace();
    s.hasScreen = true;
    s.hasCamera = true;
    for (int i = from; i < from + count; ++i) {
        const double time = double(i) / kFps;
        t.append(
            CursorSample{{0.5 + 0.4 * std::sin(time), 0.5 + 0.4 * std::cos(time * 0.7)}, 0.0123, CursorKind(i % 3), i % 50 != 0},
            time);
        if (i % (2 * kFps) == 0) t.clicks.push_back(time);
        if (i % (60 * kFps) == 0) {
            e.cameraRegions.push_back(CameraRegion{time, Rect(0.6, 0.6, 0.3, 0.3)});
            Layout layout;
            layout.split = 0.4 + 0.1 * ((i / (60 * kFps)) % 3);
            s.frames.push_back(SourceInfo::Frame{time, layout, std::nullopt});
        }
    }
    return e;
}

double milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Argument: minutes of recording before the checkpoints measured.
void BM_JournalCheckpoint(benchmark::State& state) {
    const int history = int(state.range(0)) * 60 * kFps;
    const QString movie = bench::scratchPath(QStringLiteral("Journal %1.mp4").arg(state.range(0)));
    auto journal = RecordingJournal::create(movie);
    if (!journal) {
        state.SkipWithError("cannot create the journal");
        return;
    }
    // The history as the checkpoints before would have left it (one line here: the file is
    // the same size, and a checkpoint never reads it).
    if (!journal->append(stretch(0, history))) {
        state.SkipWithError("cannot write the history");
        return;
    }
    const qint64 before = QFileInfo(journal->path()).size();
    std::vector<double> times;
    int at = history;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool appended = bool(journal->append(stretch(at, kCheckpointSamples)));
        times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        if (!appended) state.SkipWithError("append failed");
        at += kCheckpointSamples;
    }
    state.counters["journal_MB"] = double(before) / 1e6;
    state.counters["bytes_per_checkpoint"] = double(QFileInfo(journal->path()).size() - before) / double(times.size());
    bench::reportPercentiles(state, times, "ms");
    journal->remove();
}

// The same checkpoint done the old way: the whole pointer track rewritten atomically.
void BM_WholeSidecarRewrite(benchmark::State& state) {
    const int history = int(state.range(0)) * 60 * kFps;
    const QString movie = bench::scratchPath(QStringLiteral("Rewrite %1.mp4").arg(state.range(0)));
    CursorTrack track = *stretch(0, history).cursorTrack;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = bool(CursorTrackStore::save(track, movie));
        times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
        if (!saved) state.SkipWithError("save failed");
    }
    state.counters["bytes_per_checkpoint"] = double(QFileInfo(files::sidecarPath(movie, CursorTrackStore::suffix)).size());
    bench::reportPercentiles(state, times, "ms");
}

}  // namespace

BENCHMARK(BM_JournalCheckpoint)->Arg(1)->Arg(180)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSidecarRewrite)->Arg(1)->Arg(180)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
