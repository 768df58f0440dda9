// Export figures, each next to the ffmpeg command that does the same job on the same machine:
// - ExportMovie: a 60 s 1080 × 1920 recording edited with a zoom and captions, exported to
//   H.264 at the default bit rate (social, 12 Mbit/s at 30 fps): multiple of real time, and
//   the time of `ffmpeg` transcoding the same recording with the same encoder settings (x264
//   preset fast, High, CABAC, 12 Mbit/s, key frame every 60, AAC 192 kbit/s 48 kHz stereo,
//   index in front); ratio = our time / ffmpeg's (target ≥ 1.5× real time, ratio ≤ 1.25).
// - ExportGif: the first 10 s of the recording as a 480-wide GIF at 20 fps: ms per frame and
//   bytes, next to ffmpeg's palettegen/paletteuse of the same frames, and the mean error per
//   channel of each against ffmpeg's Lanczos scaling of the source (one frame a second).
// Run pinned to two cores: `taskset -c 0,1 bench_export` (ffmpeg inherits the pinning). The
// recording is written first with our own writer, outside the timed part.

#include "document/EditDocument.h"
#include "platform/image/Frame.h"
#include "platform/media/MovieWriter.h"
#include "render/EditRenderer.h"
#include "render/Exporter.h"
#include "render/RenderedEdit.h"
#include "support/GuiBench.h"
#include "support/ScratchFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace tessary;

namespace {

constexpr int W = 1080, H = 1920, FPS = 30;
constexpr double seconds = 60;

// A recording with a still backdrop, a ball that moves and a ticking label, and a voice tone.
QString recording() {
    const QString path = bench::scratchPath("recording.mp4");
    if (QFile::exists(path)) return path;
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, W, H, FPS, 8'000'000, 0, 2 * FPS};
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
    std::vector<float> mono(1600);
    for (int i = 0; i < int(seconds * FPS); ++i) {
        Frame f = Frame::allocate(W, H);
        QImage image = f.image();
        QPainter p(&image);
        p.drawImage(0, 0, backdrop);
        const double t = double(i) / FPS;
        p.setBrush(QColor::fromHsv((i * 3) % 360, 180, 230));
        p.drawEllipse(QPointF(W * (0.5 + 0.35 * std::sin(t)), H * (0.5 + 0.3 * std::cos(t * 0.7))), 140, 140);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60));
        p.drawText(QRectF(0, H * 0.1, W, 200), Qt::AlignCenter, QString::number(t, 'f', 1));
        p.end();
        writer.appendVideo(f, MediaTime{i, FPS});
        for (int k = 0; k < 1600; ++k) mono[std::size_t(k)] = 0.3f * float(std::sin(2 * M_PI * 220 * double(i * 1600 + k) / 48000));
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32}, reinterpret_cast<const std::uint8_t*>(mono.data()),
                                      1600, MediaTime{std::int64_t(i) * 1600, 48000}});
    }
    writer.endSession(MediaTime{std::int64_t(seconds * FPS), FPS});
    if (!writer.finishAndWait()) return {};
    return path;
}

EditDocument editedDocument() {
    EditDocument d(seconds);
    d.zooms = std::vector<ZoomRegion>{ZoomRegion{Uuid::create(), 10, 20, 1.6, {0.4, 0.4}, std::nullopt},
                                      ZoomRegion{Uuid::create(), 35, 45, 1.6, {0.6, 0.6}, std::nullopt}};
    Captions c;
    c.enabled = true;
    double t = 0.5;
    const char* texts[] = {"Every", "frame", "of", "this", "export", "carries", "captions"};
    for (int i = 0; t < seconds - 1; ++i, t += 0.4) c.words.push_back({Uuid::create(), texts[i % 7], t, t + 0.35});
    d.captions = c;
    return d;
}

double run(const QString& program, const QStringList& args) {
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) return -1;
    return clock.elapsed() / 1000.0;
}

void ExportMovie(benchmark::State& state) {
    const QString movie = recording();
    if (movie.isEmpty()) return state.SkipWithError("the recording could not be written");
    const EditDocument d = editedDocument();
    auto edit = render(d, movie, std::make_shared<GainBox>(1.0f), nullptr, {});
    if (!edit) return state.SkipWithError("the composition could not be built");
    auto box = std::make_shared<LookBox>();
    box->setZoomsValue(*d.zooms);
    box->setCaptionsValue(d.captions);
    double ours = 0, ffmpeg = 0;
    for (auto _ : state) {
        VideoComposition video = lookComposition(d, *edit->composition, box, std::nullopt, nullptr, std::nullopt,
                                                 edit->renderSize, FPS, std::make_shared<Relayout>(),
                                                 std::make_shared<DesktopEditCompositor>());
        const QString out = bench::scratchPath("ours.mp4");
        QFile::remove(out);
        MovieExportSettings s;
        s.path = out;
        s.bitrate = 12'000'000;
        s.size = Size{W, H};
        s.frameRate = FPS;
        const auto t0 = std::chrono::steady_clock::now();
        auto st = Exporter::exportMovie(*edit, ExportLook{video.renderer, {EditTrack::recorded}, edit->renderSize}, s, {});
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!st) return state.SkipWithError(st.error().message().toUtf8().constData());
        ffmpeg += run(QStringLiteral("ffmpeg"),
                      {"-v", "error", "-y", "-i", movie, "-c:v", "libx264", "-preset", "fast", "-profile:v", "high",
                       "-coder", "cabac", "-b:v", "12M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
                       "-ar", "48000", "-ac", "2", "-movflags", "+faststart", bench::scratchPath("ffmpeg.mp4")});
    }
    const double n = double(state.iterations());
    state.counters["x_realtime"] = seconds / (ours / n);
    state.counters["seconds"] = ours / n;
    state.counters["ffmpeg_seconds"] = ffmpeg / n;
    state.counters["ratio_to_ffmpeg"] = ours / ffmpeg;
}
BENCHMARK(ExportMovie)->Unit(benchmark::kSecond)->Iterations(1);

// Mean absolute error per channel of `gif` against the reference frames, one frame a second.
double gifError(const QString& gif, const QString& reference) {
    const QString a = gif + ".rgb", b = reference;
    if (run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", gif, "-vf", "fps=1", "-frames:v", "10", "-f", "rawvideo",
                                       "-pix_fmt", "rgb24", a}) < 0)
        return -1;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return -1;
    const QByteArray x = fa.readAll(), y = fb.readAll();
    const qsizetype n = std::min(x.size(), y.size());
    if (n == 0) return -1;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) sum += std::abs(int(std::uint8_t(x[i])) - int(std::uint8_t(y[i])));
    return sum / double(n);
}

void ExportGif(benchmark::State& state) {
    const QString movie = recording();
    if (movie.isEmpty()) return state.SkipWithError("the recording could not be written");
    EditDocument d(seconds);
    d.segments[0].end = 10;  // the first 10 s
    d.segments.push_back(Segment{Uuid::create(), 10, seconds, 1, true});
    auto edit = render(d, movie, std::make_shared<GainBox>(1.0f), nullptr, {});
    if (!edit) return state.SkipWithError("the composition could not be built");
    const int gifW = 480, gifH = 854, rate = 20;
    const QString ours = bench::scratchPath("ours.gif"), theirs = bench::scratchPath("ffmpeg.gif");
    const QString reference = bench::scratchPath("reference.rgb");
    run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-t", "10", "-i", movie, "-vf",
                                   QStringLiteral("fps=20,scale=%1:%2:flags=lanczos,fps=1").arg(gifW).arg(gifH), "-frames:v",
                                   "10", "-f", "rawvideo", "-pix_fmt", "rgb24", reference});
    double oursSeconds = 0, ffmpegSeconds = 0;
    for (auto _ : state) {
        QFile::remove(ours);
        const auto t0 = std::chrono::steady_clock::now();
        auto st = Exporter::exportGIF(*edit, std::nullopt, ours, Size{double(gifW), double(gifH)}, rate, true, true, {});
        oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!st) return state.SkipWithError(st.error().message().toUtf8().constData());
        ffmpegSeconds += run(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-y", "-t", "10", "-i", movie, "-vf",
                              QStringLiteral("fps=20,scale=%1:%2:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse")
                                  .arg(gifW)
                                  .arg(gifH),
                              theirs});
    }
    const double n = double(state.iterations()), frames = 10.0 * rate;
    state.counters["ms_per_frame"] = oursSeconds / n / frames * 1000;
    state.counters["ffmpeg_ms_per_frame"] = ffmpegSeconds / n / frames * 1000;
    state.counters["bytes"] = double(QFileInfo(ours).size());
    state.counters["ffmpeg_bytes"] = double(QFileInfo(theirs).size());
    state.counters["error"] = gifError(ours, reference);
    state.counters["ffmpeg_error"] = gifError(theirs, reference);
}
BENCHMARK(ExportGif)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
