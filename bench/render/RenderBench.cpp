// Edit pipeline figures:
// - RebuildComposition/N: the composition build of an N-segment document (cuts, removed
//   stretches and speed changes, N = 50, 200, 800, 3200 over 60 s) over a recording with a
//   picture and two sound tracks, milliseconds per build (targets: at most 5 ms at 200, and
//   growing linearly: at most 50 ms at 3200).
// - MixSound: the offline mixer over 60 s of a recording's sound with stretches at 1x, 2x and
//   4x and clicks, as a multiple of real time.
// - PlayEdit: 60 s of a 1080 x 1920 recording at 30 fps, edited to [0, 20] at 1x, [20, 40] at
//   2x, [40, 60] at 1x, played through the edit player (sound into the default output) from
//   start to end: late (dropped) frames (target 0), frames shown, and processor seconds used
//   per second of playback (all threads of the process); the farthest a shown picture was from
//   the sound clock (target: within a frame period plus 40 ms), and the player's time
//   callbacks a second of playback (target: about 20).
// - PlayTransitions: 20.4 s of the same recording with a 0.7 s transition of every kind, one
//   every 1.2 s, played through the edit player with the edit's own frame function (the
//   preview's path: decoding, the per-frame renderer, the transitions) from start to end. Per
//   kind, of the 21 frames its window holds at 30 fps: those shown, those shown more than a
//   frame period after their time (late) and those never shown (dropped); target 21 shown on
//   time. Played at once (/0) and after the opened edit has been still for 2 s (/2000), as a
//   person looks at it before pressing play: the player readies the transitions while still.
// - PlaySlowRenderer: 20 s of a 640 x 360 recording at 30 fps played through the edit player
//   with a frame function that takes 100 ms a frame (three frame periods), as on a starved
//   machine: frames shown, frames dropped, and the worst and median distance in milliseconds by
//   which the shown frame trailed the sound clock when it was shown (the picture keeping up).
// Run pinned to two cores (`taskset -c 0,1`), with a sound server for PlayEdit (without one the
// player keeps time on the steady clock). The 60 s movie is written first with our own writer.

#include "document/EditDocument.h"
#include "layout/TransitionKind.h"
#include "platform/image/Frame.h"
#include "platform/media/MovieWriter.h"
#include "render/EditPlayer.h"
#include "render/EditRenderer.h"
#include "render/RenderedEdit.h"
#include "render/SoundMixer.h"
#include "support/GuiBench.h"
#include "support/ScratchFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tessary;

namespace {

// A recording of `seconds` at `fps`: a moving picture, a mono tone (the microphone) and a stereo
// tone (the computer's sound).
QString recording(const QString& name, int width, int height, int fps, double seconds) {
    const QString path = bench::scratchPath(name);
    if (QFile::exists(path)) return path;
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, width, height, fps, 6'000'000, 0, 2 * fps};
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 96000}, AudioSettings{AudioCodec::aac, 48000, 2, 128000}};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(fps));
    std::vector<Frame> frames;
    for (int i = 0; i < 8; ++i) {
        Frame f = Frame::allocate(width, height);
        QImage image = f.image();
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromHsv(i * 40, 120, 160));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(width * (0.2 + 0.08 * i), height * 0.5), width * 0.2, width * 0.25);
        frames.push_back(f);
    }
    const int total = int(seconds * fps);
    std::vector<float> mono(480), stereo(960);
    std::int64_t sound = 0;
    for (int i = 0; i < total; ++i) {
        writer.appendVideo(frames[std::size_t(i) % frames.size()], MediaTime{i, fps});
        while (sound < std::int64_t(i + 1) * 48000 / fps) {
            for (int k = 0; k < 480; ++k) {
                const float v = 0.3f * float(std::sin(2 * M_PI * 440 * double(sound + k) / 48000));
                mono[std::size_t(k)] = v;
                stereo[std::size_t(k) * 2] = stereo[std::size_t(k) * 2 + 1] = v;
            }
            writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                          reinterpret_cast<const std::uint8_t*>(mono.data()),
                                          480,
                                          MediaTime{sound, 48000}});
            writer.appendAudio(1, PcmView{{48000, 2, SampleFormat::float32},
                                          reinterpret_cast<const std::uint8_t*>(stereo.data()),
                                          480,
                                          MediaTime{sound, 48000}});
            sound += 480;
        }
    }
    writer.endSession(MediaTime{total, fps});
    if (!writer.finishAndWait()) return {};
    return path;
}

EditDocument segmentsOf(std::vector<std::tuple<double, double, double, bool>> list) {
    EditDocument d;
    for (auto [start, end, speed, removed] : list) d.segments.push_back(Segment{Uuid::create(), start, end, speed, removed});
    return d;
}

// Builds an edit of `state.range(0)` segments over `source` (a movie's path, or the recording
// opened once) as often as the benchmark asks and reports the time per build.
template <typename Source>
void measureRebuild(benchmark::State& state, const Source& source) {
    std::vector<std::tuple<double, double, double, bool>> list;
    const double speeds[] = {1, 1.4, 2, 1, 4};
    const int count = int(state.range(0));
    const double length = 60.0 / count;
    for (int i = 0; i < count; ++i) list.emplace_back(i * length, (i + 1) * length, speeds[i % 5], i % 7 == 3);
    const EditDocument doc = segmentsOf(list);
    std::vector<double> clicks;
    for (int i = 0; i < 100; ++i) clicks.push_back(i * 0.55);
    auto gain = std::make_shared<GainBox>();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto edit = render(doc, source, gain, gain, clicks);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!edit) {
            state.SkipWithError("build failed");
            return;
        }
        benchmark::DoNotOptimize(edit->composition);
    }
    state.counters["ms_per_build"] = seconds * 1000 / double(state.iterations());
}

void RebuildComposition(benchmark::State& state) {
    measureRebuild(state, recording(QStringLiteral("short.mp4"), 320, 240, 30, 60));
}
BENCHMARK(RebuildComposition)->Arg(50)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same build over a recording opened once, as the editor's rebuild, its exports and the
// edit previews make it: the movie's header and the sidecars are not read again per build.
void RebuildOpenedComposition(benchmark::State& state) {
    measureRebuild(state, OpenedRecording::read(recording(QStringLiteral("short.mp4"), 320, 240, 30, 60)));
}
BENCHMARK(RebuildOpenedComposition)->Arg(50)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->MinTime(2);

void MixSound(benchmark::State& state) {
    const QString movie = recording(QStringLiteral("short.mp4"), 320, 240, 30, 60);
    const EditDocument doc = segmentsOf({{0, 20, 1, false}, {20, 30, 1, true}, {30, 44, 2, false}, {44, 60, 4, false}});
    std::vector<double> clicks;
    for (int i = 0; i < 60; ++i) clicks.push_back(i * 0.97);
    auto edit = render(doc, movie, std::make_shared<GainBox>(0.8f), nullptr, clicks);
    if (!edit) {
        state.SkipWithError("build failed");
        return;
    }
    const std::int64_t total = SoundMixer(edit->composition, edit->audioMix).durationSamples();
    std::vector<float> block(1024 * 2);
    double seconds = 0;
    for (auto _ : state) {
        SoundMixer mixer(edit->composition, edit->audioMix);
        const auto t0 = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < total; done += 1024) (void)mixer.render(block.data(), 1024);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        seconds += wall;
    }
    state.counters["times_real_time"] = double(total) / SoundMixer::sampleRate * double(state.iterations()) / seconds;
}
BENCHMARK(MixSound)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// Plays the player's composition from its start to its end as a viewer would, waiting in an
// event loop as the application does (nothing spins): seeks exactly to the start, calls
// `starting` (where a figure's clocks start), plays, and returns the wall seconds until the
// player pauses itself at the end of the edit (given up after two minutes).
double playFromStartToEnd(EditPlayer& player, MediaTime duration, const std::function<void()>& starting, int shownFirstMs = 0) {
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection atEnd = QObject::connect(&player, &EditPlayer::statusChanged, [&] {
        if (player.status() != PlaybackStatus::paused || ended) return;
        ended = player.currentFrameTime() >= duration - MediaTime::fromSeconds(0.1, 6000);
        if (ended) loop.quit();
    });
    bool seeked = false;
    player.seek(MediaTime::zero(6000), SeekTolerance::exact, [&](bool) {
        seeked = true;
        loop.quit();
    });
    if (!seeked) loop.exec();
    if (shownFirstMs > 0) {
        QTimer::singleShot(shownFirstMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    starting();
    QElapsedTimer wall;
    wall.start();
    player.play();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!ended) loop.exec();
    QObject::disconnect(atEnd);
    return wall.elapsed() / 1000.0;
}

void PlayEdit(benchmark::State& state) {
    const QString movie = recording(QStringLiteral("portrait.mp4"), 1080, 1920, 30, 60);
    if (movie.isEmpty()) {
        state.SkipWithError("fixture not written");
        return;
    }
    const EditDocument doc = segmentsOf({{0, 20, 1, false}, {20, 40, 2, false}, {40, 60, 1, false}});
    auto edit = render(doc, movie, std::make_shared<GainBox>(), nullptr, {});
    if (!edit) {
        state.SkipWithError("build failed");
        return;
    }
    for (auto _ : state) {
        EditPlayer player;
        if (!player.replaceComposition(edit->composition, edit->audioMix, edit->renderSize, edit->frameRate, nullptr)) {
            state.SkipWithError("player refused the composition");
            return;
        }
        double worst = 0;
        long periodic = 0;
        QObject::connect(&player, &EditPlayer::frameChanged, [&] {
            if (player.status() != PlaybackStatus::playing) return;
            worst = std::max(worst, std::abs(player.currentTime().seconds() - player.currentFrameTime().seconds()));
        });
        QObject::connect(&player, &EditPlayer::periodicTime, [&] { ++periodic; });
        double cpu0 = 0;
        const double seconds = playFromStartToEnd(player, edit->composition->duration(), [&] {
            cpu0 = bench::processCpuSeconds();
            worst = 0;
            periodic = 0;
        });
        state.SetIterationTime(seconds);
        state.counters["worst_picture_to_sound_ms"] = worst * 1000;
        state.counters["time_callbacks_per_s"] = double(periodic) / seconds;
        state.counters["late_frames"] = double(player.droppedFrames());
        state.counters["shown_frames"] = double(player.shownFrames());
        state.counters["cpu_s_per_s"] = (bench::processCpuSeconds() - cpu0) / seconds;
        state.counters["output_s"] = edit->composition->duration().seconds();
    }
}
BENCHMARK(PlayEdit)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void PlayTransitions(benchmark::State& state) {
    const QString movie = recording(QStringLiteral("portrait.mp4"), 1080, 1920, 30, 60);
    if (movie.isEmpty()) {
        state.SkipWithError("fixture not written");
        return;
    }
    constexpr double spacing = 1.2, length = 0.7;
    const auto kinds = allTransitionKinds();
    const double kept = spacing * double(kinds.size() + 1);
    const EditDocument doc = segmentsOf({{0, kept, 1, false}, {kept, 60, 1, true}});
    auto edit = render(doc, movie, std::make_shared<GainBox>(), nullptr, {});
    if (!edit) {
        state.SkipWithError("build failed");
        return;
    }
    auto box = std::make_shared<LookBox>();
    std::vector<PlacedTransition> placed;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        placed.push_back(PlacedTransition{kinds[i], CutTransition::Place::cut, spacing * double(i + 1), length});
    box->setTransitionsValue(placed);
    const VideoComposition video = lookComposition(doc, *edit->composition, box, std::nullopt, nullptr, std::nullopt,
                                                   edit->renderSize, edit->frameRate, std::make_shared<Relayout>(),
                                                   std::make_shared<DesktopEditCompositor>());
    const double fps = edit->frameRate;
    for (auto _ : state) {
        EditPlayer player;
        if (!player.replaceComposition(edit->composition, edit->audioMix, edit->renderSize, edit->frameRate, video.renderer)) {
            state.SkipWithError("player refused the composition");
            return;
        }
        struct Shown {
            double time, at;  // the frame's output time; the player's clock when it was shown
        };
        std::vector<Shown> shownTimes;
        QObject::connect(&player, &EditPlayer::frameChanged, [&] {
            shownTimes.push_back({player.currentFrameTime().seconds(), player.currentTime().seconds()});
        });
        double cpu0 = 0;
        const double seconds = playFromStartToEnd(
            player, edit->composition->duration(),
            [&] {
                shownTimes.clear();
                cpu0 = bench::processCpuSeconds();
            },
            int(state.range(0)));
        state.SetIterationTime(seconds);
        // Per kind: the grid frames of its window, and those of them that were shown.
        int missedAll = 0, worst = 0;
        std::printf("  %-8s %6s %5s %7s\n", "kind", "shown", "late", "dropped");
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const double from = placed[i].time - length / 2, to = placed[i].time + length / 2;
            int due = 0, shown = 0, late = 0;
            for (long k = long(std::ceil(from * fps - 1e-6)); double(k) / fps < to - 1e-6; ++k) {
                ++due;
                const double t = double(k) / fps;
                const auto s = std::find_if(shownTimes.begin(), shownTimes.end(),
                                            [&](const Shown& s) { return std::abs(s.time - t) < 0.25 / fps; });
                if (s == shownTimes.end()) {
                    std::printf("    %s: the frame %.3f s into the window was dropped\n",
                                std::string(rawValue(kinds[i])).c_str(), t - from);
                    continue;
                }
                ++shown;
                if (s->at - s->time > 1 / fps) {
                    ++late;
                    std::printf("    %s: the frame %.3f s into the window was shown %.3f s late\n",
                                std::string(rawValue(kinds[i])).c_str(), t - from, s->at - s->time);
                }
            }
            std::printf("  %-8s %3d/%-2d %5d %7d\n", std::string(rawValue(kinds[i])).c_str(), shown, due, late, due - shown);
            missedAll += due - shown + late;
            worst = std::max(worst, due - shown + late);
        }
        std::fflush(stdout);
        state.counters["late_or_dropped_in_windows"] = missedAll;
        state.counters["worst_kind"] = worst;
        state.counters["late_frames"] = double(player.droppedFrames());
        state.counters["shown_frames"] = double(player.shownFrames());
        state.counters["cpu_s_per_s"] = (bench::processCpuSeconds() - cpu0) / seconds;
        state.counters["output_s"] = edit->composition->duration().seconds();
    }
}
BENCHMARK(PlayTransitions)->Arg(0)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Takes three frame periods of 30 fps for every frame.
class SlowFrames final : public FrameFunction {
public:
    Frame render(const FrameRequest& request) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const TrackFrame* recorded = request.source(1);
        return recorded ? recorded->frame : Frame();
    }
};

void PlaySlowRenderer(benchmark::State& state) {
    const QString movie = recording(QStringLiteral("landscape-small.mp4"), 640, 360, 30, 20);
    if (movie.isEmpty()) {
        state.SkipWithError("fixture not written");
        return;
    }
    auto edit = render(segmentsOf({{0, 20, 1, false}}), movie, std::make_shared<GainBox>(), nullptr, {});
    if (!edit) {
        state.SkipWithError("build failed");
        return;
    }
    for (auto _ : state) {
        EditPlayer player;
        if (!player.replaceComposition(edit->composition, edit->audioMix, edit->renderSize, edit->frameRate,
                                       std::make_shared<SlowFrames>())) {
            state.SkipWithError("player refused the composition");
            return;
        }
        std::vector<double> trailing;
        QObject::connect(&player, &EditPlayer::frameChanged, [&] {
            if (player.status() == PlaybackStatus::playing)
                trailing.push_back((player.currentTime() - player.currentFrameTime()).seconds() * 1000);
        });
        const double seconds = playFromStartToEnd(player, edit->composition->duration(), [] {});
        state.SetIterationTime(seconds);
        std::sort(trailing.begin(), trailing.end());
        state.counters["shown_frames"] = double(player.shownFrames());
        state.counters["dropped_frames"] = double(player.droppedFrames());
        state.counters["worst_trail_ms"] = trailing.empty() ? 0 : trailing.back();
        state.counters["median_trail_ms"] = trailing.empty() ? 0 : trailing[trailing.size() / 2];
    }
}
BENCHMARK(PlaySlowRenderer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
