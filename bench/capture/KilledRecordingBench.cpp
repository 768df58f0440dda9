// How much of a recording a kill costs: a recording in a process of its own (the tests'
// recording_child, 30 noise frames a second at 320 × 240 with sound, in real time) is killed
// (SIGKILL) after 0.7, 1.4, 2.4 and 5 s, and the movie it left is read. Per kill time: the
// seconds the movie plays (kept_s), the seconds of the take it lost (lost_s, target: under 1,
// fragments reach the disk at least every half second) and the frames that decode.
// Run pinned to two cores (`taskset -c 0,1`).
#include "support/GuiBench.h"
#include "support/MediaProbe.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

using namespace tessary;

namespace {

void KilledRecording(benchmark::State& state) {
    const auto recordFor = std::chrono::milliseconds(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString movie = dir.filePath(QStringLiteral("Killed.mp4"));
        QProcess child;
        child.start(QStringLiteral(TESSARY_RECORDING_CHILD), {movie, QStringLiteral("forever")});
        if (!child.waitForReadyRead(60000) || !child.readAllStandardOutput().startsWith("recording")) {
            state.SkipWithError("the recording did not start");
            return;
        }
        std::this_thread::sleep_for(recordFor);
        child.kill();
        child.waitForFinished(60000);
        const auto report = probe::ffprobe(movie, {"-count_frames"});
        const auto video = report ? probe::streamsOf(*report, "video") : std::vector<Json>{};
        const double kept = report && report->contains("format") && (*report)["format"].contains("duration")
                                ? std::stod((*report)["format"]["duration"].get<std::string>())
                                : 0;
        state.counters["kept_s"] = kept;
        state.counters["lost_s"] = double(recordFor.count()) / 1000 - kept;
        state.counters["frames"] = video.empty() ? 0 : std::stod(video[0].value("nb_read_frames", std::string("0")));
    }
}
BENCHMARK(KilledRecording)->Arg(700)->Arg(1400)->Arg(2400)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithoutGui(argc, argv); }
