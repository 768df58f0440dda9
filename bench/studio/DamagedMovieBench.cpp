// What a damaged recording costs the library: every movie the damage generator makes (each
// table that sizes the demuxer's index with a huge count or size, fragments behind leading
// boxes or nested deeper), a renamed track header, and the real movies of every muxer setting
// beside them. For each: the library's detail load of its card (kind, length, card and hero
// pictures) with its peak of extra resident memory, the processor time of the process and of
// the child that tries the opening, and the time a library destroyed while that load runs
// takes to go.
#include "studio/Library.h"
#include "studio/LibraryDetails.h"

#include "platform/files/Files.h"
#include "support/DamagedMovie.h"
#include "support/GuiBench.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tessary;

namespace {

// Processor time of the children this process waited for (the openings tried apart), seconds.
double childrenCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

struct Case {
    std::string name;
    test::DamageBase base;
    std::function<bool(QByteArray&)> change;  // none: a copy by another muxer
    std::optional<test::MuxerSetting> muxer;
    const char* suffix = ".mov";
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const auto& d : test::movieDamages()) all.push_back({d.name, d.base, d.apply, std::nullopt});
    const auto renamed = [](QByteArray& m) {
        const auto box = test::findBox(m, "moov/trak/tkhd");
        if (!box) return false;
        m.replace(box->at + 4, 4, "xkhd");
        return true;
    };
    all.push_back({"track_header_renamed", test::DamageBase::fragmented, renamed, std::nullopt});
    all.push_back({"finished_track_header_renamed", test::DamageBase::finished, renamed, std::nullopt});
    for (const auto& h : test::harmlessChanges()) all.push_back({h.name, h.base, h.apply, std::nullopt});
    for (const auto& m : test::muxerSettings()) all.push_back({m.name, test::DamageBase::finished, {}, m.setting, m.suffix});
    return all;
}

const std::vector<Case>& allCases() {
    static const std::vector<Case> all = cases();
    return all;
}

struct Fixtures {
    QTemporaryDir dir;
    QString cache = dir.filePath("Cache");
    QString fragmented = dir.filePath("Whole.screen.mov");
    QString finished = dir.filePath("Finished.mp4");

    Fixtures() {
        (void)files::ensureFolder(cache);
        if (!test::writeFragmentedMovie(fragmented, 3, true) || !test::writeFinishedMovie(finished)) std::abort();
    }
    // The case's movie, in a folder of its own.
    QString make(const Case& c) {
        const QString folder = dir.filePath(QString::fromStdString(c.name));
        (void)files::ensureFolder(folder);
        const QString from = c.base == test::DamageBase::finished ? finished : fragmented;
        const QString path = folder + "/" + QString::fromStdString(c.name) +
                             (c.muxer                 ? QLatin1String(c.suffix)
                              : from.endsWith(".mov") ? QLatin1String(".mov")
                                                      : QLatin1String(".mp4"));
        QFile::remove(path);
        if (c.muxer) {
            if (!test::remuxMovie(from, path, *c.muxer)) std::abort();
            return path;
        }
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly)) std::abort();
        QByteArray bytes = in.readAll();
        if (!c.change(bytes)) std::abort();
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
        return path;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// One detail load of the movie's card, as the library runs it.
void detailLoad(benchmark::State& state) {
    const Case& c = allCases()[std::size_t(state.range(0))];
    const QString movie = fixtures().make(c);
    state.SetLabel(c.name);
    double peakMb = 0, cpu = 0, trialCpu = 0;
    bool hasLength = false;
    for (auto _ : state) {
        QTemporaryDir cache;  // nothing cached: the pictures are made
        const test::PeakMemory memory;
        const double cpuBefore = bench::processCpuSeconds();
        const double trialBefore = childrenCpuSeconds();
        const LibraryDetails details = LibraryDetails::load(movie, std::nullopt, true, true, cache.path());
        cpu += bench::processCpuSeconds() - cpuBefore;
        trialCpu += childrenCpuSeconds() - trialBefore;
        peakMb = std::max(peakMb, memory.extraMb());
        hasLength = details.duration.has_value();
        benchmark::DoNotOptimize(details);
    }
    state.counters["peak_extra_MB"] = peakMb;
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["trial_cpu_s"] = trialCpu / double(state.iterations());
    state.counters["has_length"] = hasLength ? 1 : 0;
}

// A library over a folder holding the movie alone (its hero: the load starts at once),
// destroyed at once: how long the destructor takes.
void destroyWhileLoading(benchmark::State& state) {
    const Case& c = allCases()[std::size_t(state.range(0))];
    const QString movie = fixtures().make(c);
    state.SetLabel(c.name);
    double destroyMs = 0;
    for (auto _ : state) {
        auto library = std::make_unique<Library>(Library::Options{files::parentFolder(movie), fixtures().cache, {}});
        QElapsedTimer clock;
        clock.start();
        library.reset();
        destroyMs += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["destroy_ms"] = destroyMs / double(state.iterations());
}

}  // namespace

BENCHMARK(detailLoad)->DenseRange(0, int(allCases().size()) - 1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(destroyWhileLoading)->DenseRange(0, int(allCases().size()) - 1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tessary::bench::runWithoutGui(argc, argv); }
