// What an export does to the picture: a movie exported without effects must decode to the
// source's own samples but for the encoder's loss, in luma and in chroma, with its colour tags;
// frames an effect draws on lose little more, and a frame the effect hands back untouched is
// encoded from its decoded planes like an unedited one.
#include "render/Exporter.h"

#include "MediaFixtures.h"
#include "platform/image/ImageOps.h"
#include "platform/media/FrameReader.h"

#include <QTemporaryDir>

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

QString writeSource(const QString& path) {
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, kSourceWidth, kSourceHeight, kSourceFps, 6'000'000, 0, kSourceFps};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(kSourceFps));
    for (int i = 0; i < int(kSourceSeconds * kSourceFps); ++i) {
        Frame f = Frame::allocate(kSourceWidth, kSourceHeight);
        paintTexture(f, i);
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

} // namespace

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
    EXPECT_EQ(video[0].value("color_transfer", ""), "iec61966-2-1");

    const auto a = psnr(plain, source), b = psnr(passed, source), c = psnr(drawn, source, Passing::box);
    const char* planes[] = {"Y", "Cb", "Cr"};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(planes[k]);
        // At this rate the encoder's own loss is small, so a picture that went through 8-bit
        // BGRA with its chroma repeated or blurred would fall short by several decibels.
        EXPECT_GE(a[k], 42.0) << "unedited";
        EXPECT_NEAR(b[k], a[k], 0.05) << "handed back untouched";
        EXPECT_GE(c[k], a[k] - 1.0) << "drawn on, outside what was drawn";
    }
}
