// A desktop-mode recording through the live road: the X screen of the test display (Xvfb)
// covered by a white test window, the engine composing desktop canvases, the recorder writing a
// 3 s movie. The frames are 1920 × 1080 with the wallpaper around the padded, rounded,
// shadowed screen card.
#include "capture/CaptureEngine.h"

#include "DesktopTake.h"
#include "capture/DesktopCompositor.h"
#include "layout/Wallpapers.h"
#include "platform/devices/X11TestWindow.h"
#include "platform/image/ImageOps.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace tessary {
namespace {

// One frame of the movie at `seconds`, decoded as 1920 × 1080 BGRA.
QByteArray frameAt(const QString& movie, double seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", movie, "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "bgra", "-"});
    if (!ffmpeg.waitForFinished(tessary::test::scaled(60000))) return {};
    return ffmpeg.readAllStandardOutput();
}

struct Rgb {
    int r, g, b;
};
Rgb at(const QByteArray& bgra, int x, int y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bgra.constData()) + (std::ptrdiff_t(y) * 1920 + x) * 4;
    return {p[2], p[1], p[0]};
}
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
int sum(Rgb a) { return a.r + a.g + a.b; }

TEST(DesktopRecordingTest, ThreeSecondsShowTheScreenCardOnTheWallpaper) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
    if (!std::getenv("TESSARY_SERIAL_TEST"))
        GTEST_SKIP() << "fills the whole display: runs on one of its own (TESSARY_SERIAL_TEST=1, CTest's recording. copy)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString movie = folder.filePath("Desktop.mp4");

    auto content = ScreenCaptureService::standard()->shareableContent(true, true);
    ASSERT_TRUE(content.ok());
    const ShareableDisplay display = *content->display(content->mainDisplayID);
    const int w = int(display.frame.width()), h = int(display.frame.height());
    test::X11TestWindow white({.x = 0, .y = 0, .width = w, .height = h, .quadrants = false, .colour = 0xffffff});

    const Layout layout = fixture::desktopTakeLayout();
    fixture::RecordedMovie recorded;
    ASSERT_TRUE(fixture::recordDesktopTake(display, layout, movie, recorded));

    EXPECT_EQ(recorded.width(), 1920);
    EXPECT_EQ(recorded.height(), 1080);
    EXPECT_GE(recorded.frames, 30);

    const QByteArray frame = frameAt(movie, 1.5);
    ASSERT_EQ(frame.size(), 1920 * 1080 * 4);
    EXPECT_TRUE(near(at(frame, 960, 540), {255, 255, 255}, 12));
    // Rounded: the card's very corner shows the backdrop, not the white screen.
    const Rect card = layout.desktop.screenRect({1920, 1080}, {double(w), double(h)});
    EXPECT_LT(sum(at(frame, int(card.minX()) + 1, int(card.minY()) + 1)), 600);
    // Shadowed: below the card the wallpaper is darker than it is.
    const Frame wallpaper = Wallpapers::image("tessary:0", {1920, 1080});
    const int below = int(card.maxY()) + 20;
    const std::uint8_t* plain = wallpaper.pixel(960, below);
    EXPECT_LT(sum(at(frame, 960, below)), plain[0] + plain[1] + plain[2] - 30);

    // The recorded frame is the desktop canvas of a white screen, up to the encoder's loss.
    DesktopCompositor compositor;
    const Frame screen = Frame::allocate(w, h);
    image::fill(screen, {1, 1, 1, 1});
    Frame expected = Frame::allocate(1920, 1080);
    compositor.composeDesktop(layout, {}, screen, expected);
    int samples = 0, matching = 0;
    for (int y = 4; y < 1080; y += 37)
        for (int x = 4; x < 1920; x += 41, ++samples) {
            const std::uint8_t* p = expected.pixel(x, y);
            if (near(at(frame, x, y), {p[2], p[1], p[0]}, 16)) ++matching;
        }
    EXPECT_GE(matching, samples * 95 / 100) << matching << " of " << samples;
}

}  // namespace
}  // namespace tessary
