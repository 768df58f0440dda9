// What reading a track beside a recording costs, for files far beyond what the recording holds
// and for the real tracks of a long one: the time of one load with the recording's length and
// the most memory it takes above what the process held before (peak resident size). Kinds: a
// pointer track of 6 million samples (190 MB), a privacy track of 190 MB and a face track of
// 140 MB beside a 10 s recording (all refused), and the real pointer, face and privacy tracks of
// a 2 h recording (read): the pointer at 60 samples a second, the face at 4, stills every 0.5 s
// with ten spots each.
#include "document/CursorTrack.h"
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "platform/files/Files.h"
#include "support/PeakMemory.h"
#include "support/ScratchFolder.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <string>

using namespace tessary;

namespace {

enum Kind { hugePointer, hugePrivacy, hugeFace, realPointer, realFace, realPrivacy };

std::string repeated(const std::string& item, long long count) {
    std::string out;
    out.reserve(std::size_t(count) * (item.size() + 1) + 2);
    for (long long i = 0; i < count; ++i) out += (i ? "," : "") + item;
    return out;
}

// The track's file and the length of the recording it lies beside.
std::pair<std::string, double> stored(Kind kind) {
    const double realSeconds = 2 * 3600;
    switch (kind) {
    case hugePointer: {
        const std::string floats = repeated("0.123456", 6'000'000);
        return {R"({"showsCursor":true,"t":[)" + repeated("12.5", 6'000'000) + R"(],"x":[)" + floats + R"(],"y":[)" +
                    floats + R"(],"s":[)" + floats + R"(],"k":[],"v":[],"clicks":[]})",
                10};
    }
    case hugePrivacy:
        return {R"({"frames":[)" +
                    repeated(R"({"time":1.5,"spots":[{"rect":[[0.1,0.2],[0.3,0.04]],"kind":"text"}]})", 2'800'000) +
                    R"(],"step":0.5})",
                10};
    case hugeFace:
        return {R"({"times":[)" + repeated("1.25", 9'000'000) + R"(],"points":[)" + repeated("[0.5,0.45]", 9'000'000) + "]}",
                10};
    case realPointer: {
        CursorTrack track;
        for (int i = 0; i < int(realSeconds * 60); ++i)
            track.append(CursorSample{Point{0.3 + i % 997 * 1e-4, 0.6 - i % 991 * 1e-4}, 0.0123, CursorKind::arrow, true},
                         i / 60.0);
        return {encodeJson(track)->dump(), realSeconds};
    }
    case realFace: {
        FaceTrack track;
        for (int i = 0; i < int(realSeconds * 4); ++i) {
            track.times.push_back(i * 0.25);
            track.points.push_back(Point{0.5 + i % 89 * 1e-3, 0.45 - i % 83 * 1e-3});
        }
        return {encodeJson(track)->dump(), realSeconds};
    }
    case realPrivacy: {
        PrivacyTrack track;
        for (int i = 0; i < int(realSeconds * 2); ++i) {
            PrivacyTrack::Frame frame{i * 0.5, {}};
            for (int k = 0; k < 10; ++k)
                frame.spots.push_back({Rect(0.05 * k + i % 7 * 1e-3, 0.3, 0.12, 0.021), PrivacyTrack::Kind::text});
            track.frames.push_back(std::move(frame));
        }
        return {encodeJson(track)->dump(), realSeconds};
    }
    }
    return {};
}

bool load(Kind kind, const QString& movie, double seconds) {
    switch (kind) {
    case hugePointer:
    case realPointer: return bool(CursorTrackStore::load(movie, seconds));
    case hugePrivacy:
    case realPrivacy: return bool(PrivacyStore::load(movie, seconds));
    case hugeFace:
    case realFace: return bool(FaceTrackStore::load(movie, seconds));
    }
    return false;
}

const char* suffixOf(Kind kind) {
    switch (kind) {
    case hugePointer:
    case realPointer: return CursorTrackStore::suffix;
    case hugePrivacy:
    case realPrivacy: return PrivacyStore::suffix;
    case hugeFace:
    case realFace: return FaceTrackStore::suffix;
    }
    return "";
}

void BM_LoadTrack(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const QString movie = bench::scratchPath(QStringLiteral("Track %1.mp4").arg(state.range(0)));
    QDir().mkpath(files::sidecarFolder(movie));
    std::size_t bytes = 0;
    double seconds = 0;
    {
        auto [text, length] = stored(kind);
        bytes = text.size();
        seconds = length;
        if (!files::writeAtomically(files::sidecarPath(movie, suffixOf(kind)), QByteArray::fromStdString(text)).ok()) {
            state.SkipWithError("cannot write the track");
            return;
        }
    }
    double worstMb = 0, worstMs = 0;
    bool read = false;
    for (auto _ : state) {
        malloc_trim(0);  // the text made above goes back first, so the peak counts the load alone
        const test::PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        read = load(kind, movie, seconds);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMb = std::max(worstMb, peak.extraMb());
        worstMs = std::max(worstMs, ms);
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["recording_s"] = seconds;
    state.counters["worst_ms"] = worstMs;
    state.counters["peak_extra_MB"] = worstMb;
    state.counters["read"] = read ? 1 : 0;
}

BENCHMARK(BM_LoadTrack)->ArgName("kind")->DenseRange(hugePointer, realPrivacy)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
