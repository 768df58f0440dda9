// What an export does to the picture: a movie exported without effects must decode to the
// source's own samples but for the encoder's loss, in luma and in chroma, with its colour tags;
// frames an effect draws on lose little more, and a frame the effect hands back untouched is
// encoded from its decoded planes like an unedited one.
#include "render/Exporter.h"
#include "support/TimeScale.h"

#include "MediaFixtures.h"
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"
#include "platform/media/FrameReader.h"

#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

constexpr int kSourceWidth = 320, kSourceHeight = 240, kSourceFps = 30;
constexpr double kSourceSeconds = 1;

// Textured luma and detailed, saturated chroma that moves: what a camera gives, and what a
// round trip through BGRA with repeated or blurred chroma would show.
// A diagonal colour gradient under a moving wave of light and shade, and a ball that crosses
// it: what a GIF of a recording shows once it is made smaller.
void paintSoftTexture(const Frame& f, int i) {
    const double ballX = 40 + 8 * i, ballY = 120;
    for (int row = 0; row < f.height(); ++row)
        for (int x = 0; x < f.width(); ++x) {
            std::uint8_t* p = f.pixel(x, row);
            const double t = double(x + row) / (f.width() + f.height());
            const double wave = 22 * std::sin((x + 3 * i) * 0.15) * std::cos(row * 0.11);
            const bool ball = std::hypot(x - ballX, row - ballY) < 30;
            p[0] = std::uint8_t(ball ? 40 : std::clamp(120 - 40 * t - 0.6 * wave, 0.0, 255.0));
            p[1] = std::uint8_t(ball ? 200 : std::clamp(60 + 110 * t + wave, 0.0, 255.0));
            p[2] = std::uint8_t(ball ? 230 : std::clamp(30 + 190 * t - 0.6 * wave, 0.0, 255.0));
            p[3] = 255;
        }
}

void paintTexture(const Frame& f, int i) {
    for (int row = 0; row < f.height(); ++row)
        for (int x = 0; x < f.width(); ++x) {
            std::uint8_t* p = f.pixel(x, row);
            const double a = (x + 2 * i) * 0.31, b = row * 0.23;
            p[0] = std::uint8_t(120 + 80 * std::sin(a) * std::cos(b));
            p[1] = std::uint8_t(128 + 60 * std::sin(a * 0.5 + b));
            p[2] = std::uint8_t(128 + 90 * std::cos(a * 0.7 - b * 1.3));
            p[3] = 255;
        }
}

QString writeSource(const QString& path, void (*paint)(const Frame&, int) = paintTexture) {
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, kSourceWidth, kSourceHeight, kSourceFps, 6'000'000, 0, kSourceFps};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(kSourceFps));
    for (int i = 0; i < int(kSourceSeconds * kSourceFps); ++i) {
        Frame f = Frame::allocate(kSourceWidth, kSourceHeight);
        paint(f, i);
        writer.appendVideo(f, MediaTime{i, kSourceFps});
    }
    writer.endSession(MediaTime{std::int64_t(kSourceSeconds * kSourceFps), kSourceFps});
    return writer.finishAndWait() ? path : QString();
}

// PSNR of Y, Cb and Cr of `path` against `source`, frame by frame, leaving out the pixels inside
// `skip` (and the chroma samples that cover them).
std::array<double, 3> psnr(const QString& path, const QString& source, Rect skip = {}) {
    FrameReader::Options o;
    o.keepPlanes = true;
    auto a = FrameReader::open(path, o), b = FrameReader::open(source, o);
    if (!a || !b) return {};
    std::array<double, 3> error{}, count{};
    for (;;) {
        auto x = a->next(), y = b->next();
        if (!x || !y || !*x || !*y) break;
        const YuvPicture& p = (*x)->planes;
        const YuvPicture& q = (*y)->planes;
        EXPECT_TRUE(p && q);
        if (!p || !q) break;
        for (std::size_t k = 0; k < 3; ++k) {
            const int shift = k == 0 ? 0 : 1;
            for (int row = 0; row < (kSourceHeight + shift) >> shift; ++row)
                for (int col = 0; col < (kSourceWidth + shift) >> shift; ++col) {
                    if (skip.contains(Point{double(col << shift), double(row << shift)})) continue;
                    const double d = p.planes[k][row * p.strides[k] + col] - q.planes[k][row * q.strides[k] + col];
                    error[k] += d * d;
                    count[k] += 1;
                }
        }
    }
    std::array<double, 3> out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = count[k] > 0 ? 10 * std::log10(255.0 * 255.0 / std::max(error[k] / count[k], 1e-6)) : 0;
    return out;
}

// Hands back the recorded picture as it came, or a copy with a box drawn in its corner.
class Passing final : public FrameFunction {
public:
    explicit Passing(bool draw) : m_draw(draw) {}
    Frame render(const FrameRequest& request) override {
        const TrackFrame* recorded = request.source(1);
        if (!recorded) return {};
        if (!m_draw) return recorded->frame;
        Frame copy = recorded->frame.clone();
        image::fill(copy.view(box), Color::white());
        return copy;
    }
    static constexpr Rect box{0, 0, 32, 32};

private:
    bool m_draw;
};

}  // namespace

TEST(ExportQuality, UntouchedFramesKeepTheSourcePictureAndDrawnOnesLittleLess) {
    QTemporaryDir dir;
    const QString source = writeSource(dir.filePath("source.mp4"));
    ASSERT_FALSE(source.isEmpty());
    EditDocument d;
    d.segments = {Segment{Uuid::create(), 0, kSourceSeconds, 1, false}};
    auto edit = render(d, source, std::make_shared<GainBox>(1.0f), nullptr, {});
    ASSERT_TRUE(edit.ok());
    const Size size = edit->renderSize;

    auto exported = [&](const char* name, std::optional<ExportLook> look) {
        MovieExportSettings s;
        s.path = dir.filePath(name);
        s.bitrate = 4'000'000;
        auto st = Exporter::exportMovie(*edit, look, s, {});
        EXPECT_TRUE(st.ok()) << name;
        return s.path;
    };
    const QString plain = exported("plain.mp4", std::nullopt);
    const QString passed = exported("passed.mp4", ExportLook{std::make_shared<Passing>(false), {1}, size});
    const QString drawn = exported("drawn.mp4", ExportLook{std::make_shared<Passing>(true), {1}, size});

    const Json report = ffprobe(plain);
    const auto video = probe::streamsOf(report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].value("color_space", ""), "bt709");
    EXPECT_EQ(video[0].value("color_range", ""), "tv");
    EXPECT_EQ(video[0].value("color_primaries", ""), "bt709");
    EXPECT_EQ(video[0].value("color_transfer", ""), "bt709");

    const auto a = psnr(plain, source), b = psnr(passed, source), c = psnr(drawn, source, Passing::box);
    const char* planes[] = {"Y", "Cb", "Cr"};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(planes[k]);
        // At this rate the encoder's own loss is small, so a picture that went through 8-bit
        // BGRA with its chroma repeated or blurred would fall short by several decibels. Two
        // encodes of the same pictures differ a little: the rate control that holds a movie to
        // its rate plans with the sizes of pictures other threads are still coding. The drawn
        // movie is held to the same rate, though its converted pictures cost a little more.
        EXPECT_GE(a[k], 42.0) << "unedited";
        EXPECT_NEAR(b[k], a[k], 0.5) << "handed back untouched";
        EXPECT_GE(c[k], a[k] - 1.5) << "drawn on, outside what was drawn";
    }
}

// A GIF made smaller than the source keeps the source's picture within its palette's error:
// the frames are scaled with a filter that averages what it drops (a filter that only samples
// turns the fine texture into noise) and every pixel takes its nearest palette colour, so the
// error does not build up as the texture moves. Each frame plays from its own time on.
TEST(ExportQuality, GifKeepsTheSourcePictureAndItsFrameTimes) {
    QTemporaryDir dir;
    const QString source = writeSource(dir.filePath("source.mp4"), paintSoftTexture);
    ASSERT_FALSE(source.isEmpty());
    EditDocument d;
    d.segments = {Segment{Uuid::create(), 0, kSourceSeconds, 1, false}};
    auto edit = render(d, source, std::make_shared<GainBox>(1.0f), nullptr, {});
    ASSERT_TRUE(edit.ok());
    constexpr int gifWidth = 128, gifHeight = 96, gifFps = 10;  // 2.5 times smaller
    const QString gif = dir.filePath("clip.gif");
    ASSERT_TRUE(Exporter::exportGIF(*edit, std::nullopt, gif, Size{gifWidth, gifHeight}, gifFps, true, true, {}).ok());

    // Every frame shown for a tenth of a second, from its own time on.
    const auto report = probe::ffprobe(gif, {"-show_frames", "-select_streams", "v"});
    ASSERT_TRUE(report);
    const Json& shown = (*report)["frames"];
    ASSERT_EQ(shown.size(), std::size_t(kSourceSeconds * gifFps));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Json& f = shown[i];
        const std::string start = f.value("best_effort_timestamp_time", f.value("pts_time", std::string("-1")));
        const std::string length = f.value("duration_time", f.value("pkt_duration_time", std::string("-1")));
        EXPECT_NEAR(std::stod(start), double(i) / gifFps, 1e-3) << "frame " << i;
        EXPECT_NEAR(std::stod(length), 1.0 / gifFps, 1e-3) << "frame " << i;
    }

    // Against the source frame on screen at each GIF frame's time, scaled down by averaging.
    QProcess decoder;
    decoder.start(QStringLiteral("ffmpeg"),
                  {"-v", "error", "-i", gif, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    ASSERT_TRUE(decoder.waitForFinished(tessary::test::scaled(60000)));
    const QByteArray decoded = decoder.readAllStandardOutput();
    const std::size_t frameBytes = std::size_t(gifWidth) * gifHeight * 4;
    ASSERT_EQ(std::size_t(decoded.size()), frameBytes * shown.size());
    auto reader = FrameReader::open(source, {});
    ASSERT_TRUE(reader);
    double error = 0, count = 0;
    Frame small = Frame::allocate(gifWidth, gifHeight);
    for (int i = 0, sourceIndex = 0; i < int(shown.size()); ++i) {
        const int wanted = i * kSourceFps / gifFps;
        Frame picture;
        for (; sourceIndex <= wanted; ++sourceIndex) {
            auto next = reader->next();
            ASSERT_TRUE(next && *next);
            picture = (*next)->frame;
        }
        cv::Mat to = frameMat(small);
        cv::resize(frameMat(picture), to, to.size(), 0, 0, cv::INTER_AREA);
        const auto* g = reinterpret_cast<const std::uint8_t*>(decoded.constData()) + frameBytes * std::size_t(i);
        for (int y = 0; y < gifHeight; ++y)
            for (int x = 0; x < gifWidth; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double e = double(g[(y * gifWidth + x) * 4 + c]) - small.pixel(x, y)[c];
                    error += e * e;
                    count += 1;
                }
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(error / count, 1e-6));
    // About 38 dB: the palette's error on this picture plus the difference between two sound
    // scaling filters.
    EXPECT_GE(psnr, 36.0);
}
