// What reading a stored edit costs, for hostile files and for the largest real ones: the time of
// one EditStore::load and the most memory it takes above what the process held before (peak
// resident size). Kinds: a million caption words, a million segments, one caption word of 10 MB,
// two million tiny values under a key no reader reads (all refused), and a transcript of 100 000
// words, the most an edit holds (read).
#include "document/EditStore.h"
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

enum Kind { millionWords, millionSegments, longWord, tinyValues, largestTranscript };

std::string storedText(Kind kind) {
    EditDocument d(36000);
    Json j;
    switch (kind) {
    case millionWords:
    case largestTranscript: {
        d.captions = Captions{};
        const int count = kind == millionWords ? 1'000'000 : 100'000;
        d.captions->words.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            d.captions->words.push_back(CaptionWord{Uuid::create(), "word,", i * 0.3, i * 0.3 + 0.25});
        return encodeJson(d)->dump();
    }
    case millionSegments:
        d.segments.clear();
        for (int i = 0; i < 1'000'000; ++i)
            d.segments.push_back(Segment{Uuid::create(), i * 0.036, (i + 1) * 0.036, 1, false});
        return encodeJson(d)->dump();
    case longWord:
        d.captions = Captions{};
        d.captions->words = {CaptionWord{Uuid::create(), std::string(10'000'000, 'a'), 1, 2}};
        return encodeJson(d)->dump();
    case tinyValues: {
        j = *encodeJson(d);
        std::string text = j.dump();
        std::string zeros = "0";
        for (int i = 1; i < 2'000'001; ++i) zeros += ",0";
        text.insert(text.size() - 1, ",\"unread\":[" + zeros + "]");
        return text;
    }
    }
    return {};
}

void BM_LoadStoredEdit(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const QString movie = bench::scratchPath(QStringLiteral("Hostile %1.mp4").arg(state.range(0)));
    QDir().mkpath(files::sidecarFolder(movie));
    const std::string text = storedText(kind);
    if (!files::writeAtomically(files::sidecarPath(movie, EditStore::suffix), QByteArray::fromStdString(text)).ok()) {
        state.SkipWithError("cannot write the stored edit");
        return;
    }
    double worstMb = 0, worstMs = 0;
    bool read = false;
    for (auto _ : state) {
        // Memory freed since (the text made above) goes back to the system first, so that the
        // peak counts what the load takes, not what the heap held on to.
        malloc_trim(0);
        const test::PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        auto loaded = EditStore::load(movie);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        read = bool(loaded);
        benchmark::DoNotOptimize(loaded);
        worstMb = std::max(worstMb, peak.extraMb());
        worstMs = std::max(worstMs, ms);
    }
    state.counters["file_MB"] = double(text.size()) / 1e6;
    state.counters["worst_ms"] = worstMs;
    state.counters["peak_extra_MB"] = worstMb;
    state.counters["read"] = read ? 1 : 0;
}

BENCHMARK(BM_LoadStoredEdit)
    ->ArgName("kind")
    ->Arg(millionWords)
    ->Arg(millionSegments)
    ->Arg(longWord)
    ->Arg(tinyValues)
    ->Arg(largestTranscript)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
