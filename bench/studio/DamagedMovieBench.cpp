// What a damaged recording costs the library, beside what a real recording of the same size
// costs: every movie the damage generator makes (each table that sizes the demuxer's index with
// a huge count or size, fragments behind leading boxes or nested deeper), a renamed track
// header, damage only the whole opening shows (a thousand copies of a track, a Matroska cue list
// of two million points under a movie's name), and the real movies of every muxer setting and
// real recordings of 4, 10 and 24 hours at 60 frames a second (made by copying the packets of a
// second of one) beside them. For each: the library's detail load of its card (kind, length,
// card and hero pictures) with its peak of extra resident memory, the processor time of the
// process and of the child that tries the opening, the same for the real recording of its size,
// and the time a library destroyed while that load runs takes to go.
#include "studio/Library.h"
#include "studio/LibraryDetails.h"
#include "studio/RecordingKind.h"

#include "platform/files/Files.h"
#include "support/ChildrenCpu.h"
#include "support/DamagedMovie.h"
#include "support/GuiBench.h"
#include "support/MovieCopies.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tessary;

namespace {

// A movie of the bench: made in `path` (whose suffix `suffix` gives) by `make`.
struct Case {
    std::string name;
    std::function<bool(const QString& path)> make;
    const char* suffix = ".mov";
    bool real = false;  // a real movie: it is its own match
};

struct Fixtures;
Fixtures& fixtures();

std::vector<Case> cases();

const std::vector<Case>& allCases() {
    static const std::vector<Case> all = cases();
    return all;
}

struct Fixtures {
    QTemporaryDir dir;
    QString cache = dir.filePath("Cache");
    QString fragmented = dir.filePath("Whole.screen.mov");
    QString finished = dir.filePath("Finished.mp4");
    QString second = dir.filePath("Second.mov");  // a second of a recording at 60 frames a second

    Fixtures() {
        (void)files::ensureFolder(cache);
        if (!test::writeFragmentedMovie(fragmented, 3, true) || !test::writeFinishedMovie(finished) ||
            !test::writeRecordedSecond(second))
            std::abort();
    }
    // The movie `name` made by `make`, in a folder of its own.
    QString make(const std::string& name, const char* suffix, const std::function<bool(const QString&)>& make) {
        const QString folder = dir.filePath(QString::fromStdString(name));
        const QString path = folder + "/" + QString::fromStdString(name) + QLatin1String(suffix);
        if (QFile::exists(path)) return path;
        (void)files::ensureFolder(folder);
        if (!make(path)) std::abort();
        return path;
    }
    // A real recording as long as it takes to be of `bytes`, made from the second by copying
    // its packets, in a folder of its own.
    QString realOfSize(qint64 bytes) {
        const double seconds = std::max(1.0, std::round(double(bytes) / double(QFileInfo(second).size())));
        const std::string name = "real_" + std::to_string(qint64(seconds)) + "_s";
        return make(name, ".mov", [&](const QString& path) { return test::writeLongMovie(second, path, seconds); });
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// A copy of a base movie changed by `change`.
std::function<bool(const QString&)> changed(test::DamageBase base, std::function<bool(QByteArray&)> change) {
    return [base, change = std::move(change)](const QString& path) {
        QFile in(base == test::DamageBase::finished ? fixtures().finished : fixtures().fragmented);
        if (!in.open(QIODevice::ReadOnly)) return false;
        QByteArray bytes = in.readAll();
        if (!change(bytes)) return false;
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
}

const char* suffixOf(test::DamageBase base) { return base == test::DamageBase::finished ? ".mp4" : ".mov"; }

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const auto& d : test::movieDamages()) all.push_back({d.name, changed(d.base, d.apply), suffixOf(d.base)});
    const auto renamed = [](QByteArray& m) {
        const auto box = test::findBox(m, "moov/trak/tkhd");
        if (!box) return false;
        m.replace(box->at + 4, 4, "xkhd");
        return true;
    };
    all.push_back({"track_header_renamed", changed(test::DamageBase::fragmented, renamed), ".mov"});
    all.push_back({"finished_track_header_renamed", changed(test::DamageBase::finished, renamed), ".mp4"});
    // Damage that only the whole opening shows: a thousand copies of one track (the stream-info
    // pass opens a decoder for each), and Matroska named as a movie whose two million cue points
    // cost the square of their count at the first seek.
    all.push_back({"thousand_tracks",
                   [](const QString& path) { return test::writeManyTrackMovie(fixtures().second, path, 1000); }, ".mov"});
    all.push_back({"matroska_two_million_cues",
                   [](const QString& path) { return test::writeMatroskaWithCues(fixtures().second, path, 2'000'000); },
                   ".mp4"});
    for (const auto& h : test::harmlessChanges()) all.push_back({h.name, changed(h.base, h.apply), suffixOf(h.base), true});
    for (const auto& m : test::muxerSettings())
        all.push_back(
            {m.name,
             [setting = m.setting](const QString& path) { return test::remuxMovie(fixtures().finished, path, setting); },
             m.suffix, true});
    // Real long recordings at 60 frames a second with their sound, made by copying the packets
    // of a second of one: finished (index in front), and killed while it wrote (fragmented).
    for (const int hours : {4, 10, 24}) {
        all.push_back({std::to_string(hours) + "_hours",
                       [hours](const QString& path) { return test::writeLongMovie(fixtures().second, path, hours * 3600.0); },
                       ".mov", true});
    }
    all.push_back({"10_hours_fragmented",
                   [](const QString& path) { return test::writeLongMovie(fixtures().second, path, 10 * 3600.0, true); },
                   ".mov", true});
    return all;
}

// One detail load of a movie's card, as the library runs it: what it cost.
struct Cost {
    double peakMb = 0, cpu = 0, trialCpu = 0;
    bool hasLength = false;
    RecordingKind kind = RecordingKind::cameraVertical;
};

const char* kindName(RecordingKind kind) {
    switch (kind) {
    case RecordingKind::desktop: return "desktop";
    case RecordingKind::dual: return "dual";
    case RecordingKind::cameraVertical: return "camera vertical";
    case RecordingKind::cameraLandscape: return "camera landscape";
    case RecordingKind::exported: return "exported";
    case RecordingKind::empty: return "empty";
    case RecordingKind::damaged: return "Damaged";
    }
    return "?";
}
Cost detailCost(const QString& movie) {
    QTemporaryDir cache;  // nothing cached: the pictures are made
    const test::PeakMemory memory;
    const double cpuBefore = bench::processCpuSeconds();
    const double trialBefore = test::childrenCpuSeconds();
    const LibraryDetails details = LibraryDetails::load(movie, std::nullopt, true, true, cache.path());
    Cost cost;
    cost.cpu = bench::processCpuSeconds() - cpuBefore;
    cost.trialCpu = test::childrenCpuSeconds() - trialBefore;
    cost.peakMb = memory.extraMb();
    cost.hasLength = details.duration.has_value();
    cost.kind = details.kind;
    return cost;
}

// The detail load of the case's movie, beside that of a real recording of the same size (a
// real case is its own match). The label gives the kind the card shows.
void detailLoad(benchmark::State& state) {
    const Case& c = allCases()[std::size_t(state.range(0))];
    const QString movie = fixtures().make(c.name, c.suffix, c.make);
    const QString real = c.real ? movie : fixtures().realOfSize(QFileInfo(movie).size());
    Cost damaged, matched;
    for (auto _ : state) {
        damaged = detailCost(movie);
        matched = c.real ? damaged : detailCost(real);
    }
    state.SetLabel(c.name + " (" + kindName(damaged.kind) + ")");
    state.counters["MB"] = double(QFileInfo(movie).size()) / (1 << 20);
    state.counters["peak_extra_MB"] = damaged.peakMb;
    state.counters["cpu_s"] = damaged.cpu;
    state.counters["trial_cpu_s"] = damaged.trialCpu;
    state.counters["has_length"] = damaged.hasLength ? 1 : 0;
    state.counters["real_peak_extra_MB"] = matched.peakMb;
    state.counters["real_cpu_s"] = matched.cpu;
    state.counters["real_trial_cpu_s"] = matched.trialCpu;
}

// A library over a folder holding the movie alone (its hero: the load starts at once),
// destroyed at once: how long the destructor takes.
void destroyWhileLoading(benchmark::State& state) {
    const Case& c = allCases()[std::size_t(state.range(0))];
    const QString movie = fixtures().make(c.name, c.suffix, c.make);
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
