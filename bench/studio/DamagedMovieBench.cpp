// What a damaged recording costs the library: a screen movie as a killed recording leaves it
// (fragmented, a few kilobytes), whole and with one byte changed in a fragment's sample count
// or with its track header renamed, and a finished movie with one byte changed in its sample
// sizes. For each: the library's detail load of its card (kind, length, card and hero pictures)
// with its peak of extra resident memory and the processor time of the whole process, and the
// time a library destroyed while that load runs takes to go.
#include "studio/Library.h"
#include "studio/LibraryDetails.h"

#include "platform/files/Files.h"
#include "platform/image/Frame.h"
#include "platform/media/MovieWriter.h"
#include "support/DamagedMovie.h"
#include "support/GuiBench.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace tessary;

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void writeFinishedMovie(const QString& path) {
    MovieWriterSettings s;
    s.path = path;
    VideoSettings v;
    v.width = 320;
    v.height = 180;
    v.fps = 30;
    v.bitrate = 300'000;
    s.video = v;
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) std::abort();
    writer.startSession(MediaTime{0, 30});
    for (int i = 0; i < 60; ++i) {
        Frame f = Frame::allocate(320, 180);
        f.image().fill(QColor((i * 7) % 256, 90, 160));
        if (!writer.appendVideo(f, MediaTime{i, 30})) std::abort();
        std::vector<float> sound(1600);
        for (std::size_t k = 0; k < sound.size(); ++k) sound[k] = (k / 24) % 2 ? 0.3f : -0.3f;
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(sound.data()),
                                      1600,
                                      MediaTime{std::int64_t(i) * 1600, 48000}});
    }
    writer.endSession(MediaTime{60, 30});
    if (!writer.finishAndWait()) std::abort();
}

struct Fixtures {
    QTemporaryDir dir;
    QString cache = dir.filePath("Cache");
    QString whole = dir.filePath("Whole.screen.mov");
    QString finished = dir.filePath("Finished.mp4");

    Fixtures() {
        (void)files::ensureFolder(cache);
        if (!test::writeFragmentedMovie(whole, 3)) std::abort();
        writeFinishedMovie(finished);
    }
    // A copy of `from` in a folder of its own, damaged by `damage`.
    QString copy(const QString& from, const QString& name, const std::function<bool(const QString&)>& damage) {
        const QString folder = dir.filePath(name);
        (void)files::ensureFolder(folder);
        const QString path = folder + "/" + name + (from.endsWith(".mov") ? ".mov" : ".mp4");
        QFile::remove(path);
        if (!QFile::copy(from, path) || !damage(path)) std::abort();
        return path;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

QString fixture(int which) {
    Fixtures& f = fixtures();
    const auto none = [](const QString&) { return true; };
    switch (which) {
    case 0: return f.copy(f.whole, "Whole", none);
    case 1:
        return f.copy(f.whole, "RunCountTopByte",
                      [](const QString& p) { return test::setBoxByte(p, "moof/traf/trun", 4, 0x05); });
    case 2:
        return f.copy(f.whole, "LastRunCount",
                      [](const QString& p) { return test::setBoxByte(p, "moof/traf/trun", 4, 0x02, 2); });
    case 3:
        return f.copy(f.whole, "TrackHeaderRenamed",
                      [](const QString& p) { return test::renameBox(p, "moov/trak/tkhd", "xkhd"); });
    case 4:
        return f.copy(f.finished, "FinishedSampleSizes",
                      [](const QString& p) { return test::setBoxByte(p, "moov/trak/mdia/minf/stbl/stsz", 8, 0x05); });
    case 5:
        return f.copy(f.finished, "FinishedTrackHeaderRenamed",
                      [](const QString& p) { return test::renameBox(p, "moov/trak/tkhd", "xkhd"); });
    case 6:
        return f.copy(f.finished, "FinishedSoundHeaderRenamed",
                      [](const QString& p) { return test::renameBox(p, "moov/trak/tkhd", "xkhd", 1); });
    default: return f.copy(f.finished, "Finished", none);
    }
}

const char* const names[] = {"whole",
                             "run_count_top_byte",
                             "last_run_count",
                             "track_header_renamed",
                             "finished_sample_sizes",
                             "finished_track_header_renamed",
                             "finished_sound_header_renamed",
                             "finished"};

// One detail load of the movie's card, as the library runs it.
void detailLoad(benchmark::State& state) {
    const QString movie = fixture(int(state.range(0)));
    state.SetLabel(names[state.range(0)]);
    double peakMb = 0, cpu = 0;
    bool hasLength = false;
    for (auto _ : state) {
        QTemporaryDir cache;  // nothing cached: the pictures are made
        const test::PeakMemory memory;
        const double cpuBefore = processCpuSeconds();
        const LibraryDetails details = LibraryDetails::load(movie, std::nullopt, true, true, cache.path());
        cpu += processCpuSeconds() - cpuBefore;
        peakMb = std::max(peakMb, memory.extraMb());
        hasLength = details.duration.has_value();
        benchmark::DoNotOptimize(details);
    }
    state.counters["peak_extra_MB"] = peakMb;
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["has_length"] = hasLength ? 1 : 0;
}

// A library over a folder holding the movie alone (its hero: the load starts at once),
// destroyed at once: how long the destructor takes.
void destroyWhileLoading(benchmark::State& state) {
    const QString movie = fixture(int(state.range(0)));
    state.SetLabel(names[state.range(0)]);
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

BENCHMARK(detailLoad)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(destroyWhileLoading)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tessary::bench::runWithoutGui(argc, argv); }
