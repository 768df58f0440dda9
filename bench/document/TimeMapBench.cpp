// The per-frame lookups of an edit on a long, much-cut recording: output to source time and
// back, transition placement, and the zoom, fullscreen, live-frame, face and privacy lookups at a
// frame's time. Each reports calls per second and heap allocations per call (counted by the
// operator new of support/HeapCounter); every one of them should allocate nothing.
#include "document/EditDocument.h"
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "document/SourceInfo.h"
#include "layout/ZoomMath.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace tessary;

namespace {

constexpr int segmentCount = 400;  // a 20-minute recording cut every 3 s
constexpr double recordingLength = segmentCount * 3.0;

// Splitting comes first because everything after it indexes the finished segments or borrows their
// ids. The regions all end before 1200 s: the last zoom runs from 1188 to 1192 s, the last
// fullscreen from 1181 to 1185 s.
EditDocument longEdit() {
    EditDocument d(recordingLength);
    for (int i = 1; i < segmentCount; ++i) d.split(i * 3.0);
    for (int i = 0; i < segmentCount; i += 3) d.segments[std::size_t(i)].removed = true;
    // Steps of 3 and 5 overlap, so some segments, such as 6 and 21, are both removed and sped up.
    for (int i = 1; i < segmentCount; i += 5) d.segments[std::size_t(i)].speed = 2;
    std::vector<ZoomRegion> zooms;
    for (int i = 0; i < 100; ++i) zooms.push_back({Uuid::create(), i * 12.0, i * 12.0 + 4, 1.6, {0.3, 0.6}, {}});
    d.zooms = zooms;
    std::vector<LayoutRegion> fullscreens;
    for (int i = 0; i < 50; ++i)
        fullscreens.push_back({Uuid::create(), i * 24.0 + 5, i * 24.0 + 9, FullscreenTarget::camera});
    d.fullscreens = fullscreens;
    // The cut hangs on a segment that stays in the edit: 200 is not a multiple of 3, so the loop
    // above did not remove it.
    d.transitions = std::vector<CutTransition>{
        {Uuid::create(), CutTransition::Place::cut, d.segments[200].id, TransitionKind::whip, 1.0}};
    return d;
}

// Takes the counter's value from before the loop, so the difference spread over the iterations is
// the cost of one call.
void report(benchmark::State& state, long allocationsBefore) {
    state.counters["allocations/call"] = benchmark::Counter(double(bench::heapAllocations() - allocationsBefore) /
                                                            double(state.iterations()));
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Steps through the recording one 60 fps frame per call and wraps to 0 past its end, so a pass of
// about 72 000 calls meets every segment and region.
template <class Lookup>
void run(benchmark::State& state, Lookup lookup) {
    double t = 0;
    // Read after the caller has built its edit or track, which keeps those allocations out of the
    // figure.
    const long before = bench::heapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(t));
        t += 1.0 / 60;
        if (t > recordingLength) t = 0;
    }
    report(state, before);
}

void SourceTimeForOutput(benchmark::State& state) {
    const EditDocument d = longEdit();
    // Output is shorter than the source: 266 kept segments, 53 of them at double speed, leave
    // about 718 s. Halving t keeps the queries between 0 and 600 s.
    run(state, [&](double t) { return d.sourceTime(t * 0.5); });
}
BENCHMARK(SourceTimeForOutput);

void OutputTimeForSource(benchmark::State& state) {
    const EditDocument d = longEdit();
    run(state, [&](double t) { return d.outputTime(t); });
}
BENCHMARK(OutputTimeForSource);

void PlaceCutTransition(benchmark::State& state) {
    const EditDocument d = longEdit();
    const CutTransition& cut = d.transitions->front();
    // The time is ignored: each call places the same cut.
    run(state, [&](double) { return d.placed(cut).has_value(); });
}
BENCHMARK(PlaceCutTransition);

void ZoomState(benchmark::State& state) {
    const EditDocument d = longEdit();
    run(state, [&](double t) { return ZoomMath::state(t, *d.zooms).has_value(); });
}
BENCHMARK(ZoomState);

void FullscreenState(benchmark::State& state) {
    const EditDocument d = longEdit();
    run(state, [&](double t) { return LayoutMath::state(t, *d.fullscreens).has_value(); });
}
BENCHMARK(FullscreenState);

void LiveFrame(benchmark::State& state) {
    SourceInfo info;
    for (int i = 0; i < 200; ++i) info.frames.push_back({i * 6.0, Layout{}, std::nullopt});
    run(state, [&](double t) { return info.frame(t); });
}
BENCHMARK(LiveFrame);

void FacePoint(benchmark::State& state) {
    FaceTrack track;
    for (int i = 0; i < int(recordingLength * 4); ++i) {
        track.times.push_back(i * 0.25);
        track.points.push_back({0.5, 0.45});
    }
    run(state, [&](double t) { return track.point(t).has_value(); });
}
BENCHMARK(FacePoint);

void PrivacySpots(benchmark::State& state) {
    PrivacyTrack track;
    for (int i = 0; i < int(recordingLength * 2); ++i)
        track.frames.push_back({i * 0.5, {{Rect{0.1, 0.1, 0.2, 0.05}, PrivacyTrack::Kind::text}}});
    std::vector<PrivacyTrack::Spot> spots;
    // Reserved before the counter is read and reused by every call, so this buffer's own
    // allocation is not counted.
    spots.reserve(16);
    run(state, [&](double t) {
        track.spots(t, true, true, spots);
        // The spots come back through the buffer, so its size serves as the result that run keeps
        // alive.
        return spots.size();
    });
}
BENCHMARK(PrivacySpots);

}  // namespace

BENCHMARK_MAIN();
