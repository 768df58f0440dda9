// Export figures, each beside the ffmpeg command a user would run instead, both in this one
// process run and alternated (ours, ffmpeg, ours, ffmpeg), so load changes hit both alike:
// - ExportH264: a 20 s 1080 × 1920 recording exported without effects to H.264 at 12 Mbit/s,
//   against `ffmpeg -c:v libx264 -preset fast -b:v 12M` (High, CABAC, key frame every 60, AAC
//   192 kbit/s, index in front): seconds, bytes, and PSNR of Y, U and V against the recording.
// - ExportProRes: its first 10 s as ProRes 422 HQ against ffmpeg's prores_ks (profile hq), the
//   same figures (PSNR after both are brought to 8-bit 4:2:0 the same way), once each.
// - ExportEdited: the same recording with captions on every frame, reported on its own:
//   seconds, and PSNR over the top half of the frame (above the captions, which sit at two
//   thirds of the height), beside the plain export's PSNR over that same half: what drawing on
//   a frame costs the parts it does not touch.
// - ExportGif: the first 10 s as a 480-wide GIF at 20 fps: ms per frame, bytes and PSNR (RGB)
//   against ffmpeg's Lanczos scaling of the source frames each GIF shows, beside ffmpeg's
//   palettegen/paletteuse.
// - GifWriterFrames: the GIF writer on its own, fed those same 200 frames already scaled (by
//   ffmpeg, held in memory): ms per frame, bytes and PSNR (RGB) against the frames it was fed.
// Run pinned to two cores: `taskset -c 0,1 bench_export` (ffmpeg inherits the pinning). The
// recording is written first with our own writer, outside the timed part.

#include "document/EditDocument.h"
#include "platform/image/Frame.h"
#include "platform/media/GifWriter.h"
#include "platform/media/MovieWriter.h"
#include "render/EditRenderer.h"
#include "render/Exporter.h"
#include "render/RenderedEdit.h"
#include "support/GuiBench.h"
#include "support/ScratchFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace tessary;

namespace {

constexpr int W = 1080, H = 1920, FPS = 30;
constexpr double seconds = 20;

// A recording like a camera's: a fine-grained texture with colour detail under a gradient,
// a ball that moves, a ticking label, and a voice tone. Written at 20 Mbit/s so that the
// texture survives into the source.
QString recording() {
    const QString path = bench::scratchPath("recording.mp4");
    if (QFile::exists(path)) return path;
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, W, H, FPS, 20'000'000, 0, 2 * FPS};
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 96000}};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(FPS));
    QImage backdrop(W, H, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&backdrop);
        QLinearGradient g(0, 0, W, H);
        g.setColorAt(0, QColor(30, 60, 120));
        g.setColorAt(1, QColor(220, 170, 80));
        p.fillRect(backdrop.rect(), g);
    }
    std::mt19937 random(7);
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(backdrop.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const double wave = 18 * std::sin(x * 0.21 + 3 * std::sin(y * 0.013)) * std::cos(y * 0.17);
            for (int c = 0; c < 3; ++c) {
                const int v = row[4 * x + c] + int(wave * (c == 1 ? 1 : -0.6)) + int(random() % 13) - 6;
                row[4 * x + c] = std::uint8_t(std::clamp(v, 0, 255));
            }
        }
    }
    std::vector<float> mono(1600);
    for (int i = 0; i < int(seconds * FPS); ++i) {
        Frame f = Frame::allocate(W, H);
        QImage image = f.image();
        QPainter p(&image);
        const double t = double(i) / FPS;
        p.drawImage(QPointF(-8 * std::sin(t * 0.9), 0), backdrop);  // a slow pan, as a held camera sways
        p.setBrush(QColor::fromHsv((i * 3) % 360, 180, 230));
        p.drawEllipse(QPointF(W * (0.5 + 0.35 * std::sin(t)), H * (0.5 + 0.3 * std::cos(t * 0.7))), 140, 140);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60));
        p.drawText(QRectF(0, H * 0.1, W, 200), Qt::AlignCenter, QString::number(t, 'f', 1));
        p.end();
        writer.appendVideo(f, MediaTime{i, FPS});
        for (int k = 0; k < 1600; ++k)
            mono[std::size_t(k)] = 0.3f * float(std::sin(2 * M_PI * 220 * double(i * 1600 + k) / 48000));
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(mono.data()),
                                      1600,
                                      MediaTime{std::int64_t(i) * 1600, 48000}});
    }
    writer.endSession(MediaTime{std::int64_t(seconds * FPS), FPS});
    if (!writer.finishAndWait()) return {};
    return path;
}

double secondsOf(const std::function<bool()>& job) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!job()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool ffmpeg(const QStringList& args, QString* log = nullptr) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(-1);
    if (log) *log = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// PSNR of Y, U, V (or R, G, B) of `file` against `reference`, through ffmpeg's psnr filter
// after `prepare` (applied to both, e.g. a crop) and `reference` run through `refFilters`.
std::array<double, 3> psnr(const QString& file, const QString& reference, const QString& prepare,
                           const QString& refFilters = {}, const QStringList& refInput = {}) {
    const QString a = prepare.isEmpty() ? QStringLiteral("null") : prepare;
    const QString b = refFilters.isEmpty() ? a : refFilters;
    QString log;
    QStringList args{"-v", "info", "-i", file};
    args += refInput;
    args += {"-i", reference, "-lavfi", QStringLiteral("[0:v]%1[a];[1:v]%2[b];[a][b]psnr").arg(a, b), "-f", "null", "-"};
    if (!ffmpeg(args, &log)) return {-1, -1, -1};
    const QRegularExpression re(QStringLiteral("PSNR (?:y|r):([0-9.inf]+) (?:u|g):([0-9.inf]+) (?:v|b):([0-9.inf]+)"));
    const auto m = re.match(log);
    if (!m.hasMatch()) return {-1, -1, -1};
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()};
}

void report(benchmark::State& state, const char* who, double secs, const QString& file, const std::array<double, 3>& p,
            const char* planes = "YUV") {
    const std::string w = who;
    state.counters[w + "_seconds"] = secs;
    state.counters[w + "_MB"] = double(QFileInfo(file).size()) / 1e6;
    for (int k = 0; k < 3; ++k) state.counters[w + "_psnr_" + planes[k]] = p[std::size_t(k)];
}

std::optional<RenderedEdit> firstSeconds(const QString& movie, double keep) {
    EditDocument d(seconds);
    if (keep < seconds) {
        d.segments[0].end = keep;
        d.segments.push_back(Segment{Uuid::create(), keep, seconds, 1, true});
    }
    auto edit = render(d, movie, std::make_shared<GainBox>(1.0f), nullptr, {});
    if (!edit) return std::nullopt;
    return *edit;
}

// Our plain export and ffmpeg's transcode, `rounds` times each, alternated.
void compare(benchmark::State& state, VideoCodec codec, double keep, const QStringList& ffmpegCodec, const char* ext,
             int rounds) {
    const QString movie = recording();
    if (movie.isEmpty()) return state.SkipWithError("the recording could not be written");
    const auto edit = firstSeconds(movie, keep);
    if (!edit) return state.SkipWithError("the composition could not be built");
    const QString ours = bench::scratchPath(QStringLiteral("ours.") + ext),
                  theirs = bench::scratchPath(QStringLiteral("ffmpeg.") + ext);
    double oursSeconds = 0, theirSeconds = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(ours);
            QFile::remove(theirs);
            oursSeconds += secondsOf([&] {
                MovieExportSettings s;
                s.path = ours;
                s.codec = codec;
                s.bitrate = 12'000'000;
                s.size = Size{W, H};
                s.frameRate = FPS;
                return Exporter::exportMovie(*edit, std::nullopt, s, {}).ok();
            });
            theirSeconds += secondsOf([&] {
                QStringList args{"-v", "error", "-y", "-t", QString::number(keep), "-i", movie};
                args += ffmpegCodec;
                args += theirs;
                return ffmpeg(args);
            });
        }
    }
    const double n = double(state.iterations()) * rounds;
    const QString to420 = QStringLiteral("format=yuv420p");
    const QString refTrim = QStringLiteral("trim=duration=%1,format=yuv420p").arg(keep);
    report(state, "ours", oursSeconds / n, ours, psnr(ours, movie, to420, refTrim));
    report(state, "ffmpeg", theirSeconds / n, theirs, psnr(theirs, movie, to420, refTrim));
    state.counters["time_ratio"] = oursSeconds / theirSeconds;
}

void ExportH264(benchmark::State& state) {
    compare(state, VideoCodec::h264, seconds,
            {"-c:v", "libx264", "-preset", "fast",  "-profile:v", "high",    "-coder",    "cabac",
             "-b:v", "12M",     "-g",      "60",    "-pix_fmt",   "yuv420p", "-c:a",      "aac",
             "-b:a", "192k",    "-ar",     "48000", "-ac",        "2",       "-movflags", "+faststart"},
            "mp4", 2);
}
BENCHMARK(ExportH264)->Unit(benchmark::kSecond)->Iterations(1);

void ExportProRes(benchmark::State& state) {
    compare(state, VideoCodec::proRes422HQ, 10,
            {"-c:v", "prores_ks", "-profile:v", "hq", "-vendor", "apl0", "-pix_fmt", "yuv422p10le", "-c:a", "pcm_s24le",
             "-ar", "48000", "-ac", "2"},
            "mov", 1);  // one round each: a ProRes pass takes most of a minute
}
BENCHMARK(ExportProRes)->Unit(benchmark::kSecond)->Iterations(1);

// Captions on every frame: every frame is drawn on, most of each is untouched.
void ExportEdited(benchmark::State& state) {
    const QString movie = recording();
    if (movie.isEmpty()) return state.SkipWithError("the recording could not be written");
    EditDocument d(seconds);
    Captions c;
    c.enabled = true;
    double t = 0.2;
    const char* texts[] = {"Every", "frame", "of", "this", "export", "carries", "captions"};
    for (int i = 0; t < seconds - 0.5; ++i, t += 0.4) c.words.push_back({Uuid::create(), texts[i % 7], t, t + 0.38});
    d.captions = c;
    auto edit = render(d, movie, std::make_shared<GainBox>(1.0f), nullptr, {});
    if (!edit) return state.SkipWithError("the composition could not be built");
    auto box = std::make_shared<LookBox>();
    box->setCaptionsValue(d.captions);
    const QString out = bench::scratchPath("edited.mp4"), plain = bench::scratchPath("plain.mp4");
    double secs = 0;
    for (auto _ : state) {
        QFile::remove(out);
        QFile::remove(plain);
        secs += secondsOf([&] {
            VideoComposition video = lookComposition(d, *edit->composition, box, std::nullopt, nullptr, std::nullopt,
                                                     edit->renderSize, FPS, std::make_shared<Relayout>(),
                                                     std::make_shared<DesktopEditCompositor>());
            MovieExportSettings s;
            s.path = out;
            s.bitrate = 12'000'000;
            s.size = Size{W, H};
            s.frameRate = FPS;
            return Exporter::exportMovie(*edit, ExportLook{video.renderer, {EditTrack::recorded}, edit->renderSize}, s, {}).ok();
        });
    }
    MovieExportSettings s;
    s.path = plain;
    s.bitrate = 12'000'000;
    if (!Exporter::exportMovie(*edit, std::nullopt, s, {}).ok()) return state.SkipWithError("plain export failed");
    state.counters["seconds"] = secs / double(state.iterations());
    state.counters["x_realtime"] = seconds / (secs / double(state.iterations()));
    const QString top = QStringLiteral("crop=%1:%2:0:0,format=yuv420p").arg(W).arg(H / 2);
    const auto e = psnr(out, movie, top), p = psnr(plain, movie, top);
    const char* names[] = {"Y", "U", "V"};
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string("edited_top_psnr_") + names[k]] = e[std::size_t(k)];
        state.counters[std::string("plain_top_psnr_") + names[k]] = p[std::size_t(k)];
    }
}
BENCHMARK(ExportEdited)->Unit(benchmark::kSecond)->Iterations(1);

void ExportGif(benchmark::State& state) {
    const QString movie = recording();
    if (movie.isEmpty()) return state.SkipWithError("the recording could not be written");
    const auto edit = firstSeconds(movie, 10);
    if (!edit) return state.SkipWithError("the composition could not be built");
    const int gifW = 480, gifH = 854, rate = 20;
    const QString ours = bench::scratchPath("ours.gif"), theirs = bench::scratchPath("ffmpeg.gif");
    const QString scale = QStringLiteral("fps=%1,scale=%2:%3:flags=lanczos").arg(rate).arg(gifW).arg(gifH);
    double oursSeconds = 0, theirSeconds = 0;
    const int rounds = 2;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(ours);
            oursSeconds += secondsOf([&] {
                return Exporter::exportGIF(*edit, std::nullopt, ours, Size{double(gifW), double(gifH)}, rate, true, true, {})
                    .ok();
            });
            theirSeconds += secondsOf([&] {
                return ffmpeg({"-v", "error", "-y", "-t", "10", "-i", movie, "-vf",
                               scale + QStringLiteral(",split[a][b];[a]palettegen[p];[b][p]paletteuse"), theirs});
            });
        }
    }
    const double n = double(state.iterations()) * rounds, frames = 10.0 * rate;
    state.counters["ours_ms_per_frame"] = oursSeconds / n / frames * 1000;
    state.counters["ffmpeg_ms_per_frame"] = theirSeconds / n / frames * 1000;
    state.counters["ours_bytes"] = double(QFileInfo(ours).size());
    state.counters["ffmpeg_bytes"] = double(QFileInfo(theirs).size());
    // Each against the source pictures it shows, scaled the same way, compared as RGB at the
    // GIF's rate. A GIF time half way between two source frames (every other one at 20 fps
    // from 30) shows the earlier frame in ours, which is what is on screen then, and the later
    // one in ffmpeg's fps filter (rounding to the nearest, halves up); round=up picks the
    // earlier one. Against one common reference, half of either GIF's frames would be scored
    // against the neighbouring source frame.
    const QString gifSide = QStringLiteral("fps=%1,format=rgb24").arg(rate);
    const QString oursShown =
        QStringLiteral("trim=duration=10,fps=%1:round=up,scale=%2:%3:flags=lanczos,format=rgb24").arg(rate).arg(gifW).arg(gifH);
    const QString ffmpegShown = QStringLiteral("trim=duration=10,%1,format=rgb24").arg(scale);
    const auto a = psnr(ours, movie, gifSide, oursShown), b = psnr(theirs, movie, gifSide, ffmpegShown);
    const char* names[] = {"R", "G", "B"};
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string("ours_psnr_") + names[k]] = a[std::size_t(k)];
        state.counters[std::string("ffmpeg_psnr_") + names[k]] = b[std::size_t(k)];
    }
}
BENCHMARK(ExportGif)->Unit(benchmark::kSecond)->Iterations(1);

void GifWriterFrames(benchmark::State& state) {
    const QString movie = recording();
    if (movie.isEmpty()) return state.SkipWithError("the recording could not be written");
    const int gifW = 480, gifH = 854, rate = 20;
    const QString raw = bench::scratchPath("frames.bgra"), out = bench::scratchPath("writer.gif");
    const QString shown =
        QStringLiteral("trim=duration=10,fps=%1:round=up,scale=%2:%3:flags=lanczos").arg(rate).arg(gifW).arg(gifH);
    if (!ffmpeg({"-v", "error", "-y", "-i", movie, "-vf", shown + QStringLiteral(",format=bgra"), "-f", "rawvideo", raw}))
        return state.SkipWithError("ffmpeg could not write the frames");
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("the frames could not be read");
    const QByteArray frames = file.readAll();
    const std::size_t frameBytes = std::size_t(gifW) * gifH * 4;
    const std::size_t count = std::size_t(frames.size()) / frameBytes;
    if (count == 0) return state.SkipWithError("no frames");
    double secs = 0;
    for (auto _ : state) {
        secs += secondsOf([&] {
            auto gif = GifWriter::create(out, gifW, gifH, true, true);
            if (!gif) return false;
            for (std::size_t i = 0; i < count; ++i)
                if (!(*gif)->add(reinterpret_cast<const std::uint8_t*>(frames.constData()) + i * frameBytes, gifW * 4,
                                 1.0 / rate))
                    return false;
            return (*gif)->finish().ok();
        });
    }
    state.counters["ms_per_frame"] = secs / double(state.iterations()) / double(count) * 1000;
    state.counters["bytes"] = double(QFileInfo(out).size());
    const QStringList rawInput{"-f",       "rawvideo",
                               "-pix_fmt", "bgra",
                               "-s",       QStringLiteral("%1x%2").arg(gifW).arg(gifH),
                               "-r",       QString::number(rate)};
    const auto p = psnr(out, raw, QStringLiteral("fps=%1,format=rgb24").arg(rate), QStringLiteral("format=rgb24"), rawInput);
    const char* names[] = {"R", "G", "B"};
    for (int k = 0; k < 3; ++k) state.counters[std::string("psnr_") + names[k]] = p[std::size_t(k)];
}
BENCHMARK(GifWriterFrames)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
