/*
 * Checks how a ScreenSource chooses its stream sizes, finds the picture inside a captured frame,
 * and starts, switches and ends live streams. The size, content and cropping tests pass fixed
 * numbers to static functions and need no display. The stream tests share a fixture that ties a
 * source to the standard capture service, and they are skipped without an X display. Stop reports
 * and sound reach the test through callbacks that write to Events under its mutex and wake the
 * waiting test, while frames are found by polling the source. Handlers are set before start(), so
 * the first callback already finds them.
 */
#include "capture/ScreenSource.h"

#include "platform/devices/HostClock.h"
#include "platform/devices/X11TestWindow.h"
#include "platform/image/FramePool.h"
#include "support/EventWait.h"
#include "support/ToneFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tessary {
namespace {

using PixelSize = ScreenSource::PixelSize;

// The full size is the points times the scale, the preview size the points alone; both are held to
// a maximum and to at least 2 pixels a side. 2560x1440 at scale 2 would be 5120x2880, so full
// becomes 3840x2160 while the preview stays 2560x1440. The cap keeps the proportions: 5000x1000
// shrinks by 0.768 to 3840x768. Half points round up, 400.5 to 401.
TEST(ScreenSourceSizes, FullAndPreviewSizesFollowThePixelScaleAndTheCap) {
    struct Case {
        Size points;
        double scale;
        PixelSize full, preview;
    } cases[] = {
        {{1512, 982}, 2, {3024, 1964}, {1512, 982}},
        {{2560, 1440}, 2, {3840, 2160}, {2560, 1440}},
        {{1920, 1080}, 1, {1920, 1080}, {1920, 1080}},
        {{1, 1}, 1, {2, 2}, {2, 2}},
        {{1, 1}, 2, {2, 2}, {2, 2}},
        {{5000, 1000}, 1, {3840, 768}, {3840, 768}},
        {{400.5, 300.5}, 1, {401, 301}, {401, 301}},
    };
    for (const Case& c : cases) {
        const auto [full, preview] = ScreenSource::streamSizes(c.points, c.scale);
        EXPECT_EQ(full, c.full) << c.points.width << "x" << c.points.height << "@" << c.scale;
        EXPECT_EQ(preview, c.preview) << c.points.width << "x" << c.points.height << "@" << c.scale;
    }
}

// The result is in fractions of the frame, and nullopt means the whole frame is used. A rectangle
// of 400x300 with scale factor 2 becomes 800x600 in a 1000x800 frame, so 0.8 by 0.75. Scaling
// 800x600 the same way would overflow the frame, so there the rectangle is taken as it stands:
// 10/1000, 20/800, 0.8, 0.75.
TEST(ScreenSourceContent, ContentRectangleCandidatesAndFill) {
    struct Case {
        const char* what;
        std::optional<Rect> rect;
        std::optional<double> sf, cs;
        int w, h;
        std::optional<Rect> expected;
    } cases[] = {
        {"no rectangle", std::nullopt, 2.0, 1.0, 1000, 800, std::nullopt},
        {"zero width", Rect(0, 0, 0, 400), 1.0, 1.0, 1000, 800, std::nullopt},
        {"fills within 3 pixels", Rect(0, 0, 998, 798), 1.0, 1.0, 1000, 800, std::nullopt},
        {"fits only after the scale factor", Rect(0, 0, 400, 300), 2.0, 1.0, 1000, 800, Rect(0, 0, 0.8, 0.75)},
        {"unscaled", Rect(10, 20, 800, 600), 2.0, 1.0, 1000, 800, Rect(0.01, 0.025, 0.8, 0.75)},
        {"content scale", Rect(0, 0, 1600, 1200), 1.0, 0.5, 1000, 800, Rect(0, 0, 0.8, 0.75)},
        {"less than half the width", Rect(0, 0, 400, 800), 1.0, 1.0, 1000, 800, std::nullopt},
        {"missing scales count as 1", Rect(0, 0, 600, 500), std::nullopt, std::nullopt, 1000, 800, Rect(0, 0, 0.6, 0.625)},
        {"slightly outside is clamped", Rect(-0.5, 0, 1000.5, 500), 1.0, 1.0, 1000, 800, Rect(0, 0, 1, 0.625)},
    };
    for (const Case& c : cases) {
        ScreenFrameInfo info;
        info.contentRect = c.rect;
        info.scaleFactor = c.sf;
        info.contentScale = c.cs;
        EXPECT_EQ(ScreenSource::content(info, c.w, c.h), c.expected) << c.what;
    }
}

TEST(ScreenSourcePictures, CroppingIsAViewOfTheContent) {
    Frame f = Frame::allocate(200, 100);
    EXPECT_TRUE(ScreenSource::cropped(f, std::nullopt).sharesMemoryWith(f));
    EXPECT_EQ(ScreenSource::cropped(f, std::nullopt).width(), 200);
    // In a 200x100 frame these fractions start at pixel (50, 50) and span 100x50.
    Frame c = ScreenSource::cropped(f, Rect(0.25, 0.5, 0.5, 0.5));
    EXPECT_EQ(c.width(), 100);
    EXPECT_EQ(c.height(), 50);
    // Equal addresses show that no pixels were copied: the view starts inside the memory of f.
    EXPECT_EQ(c.data(), f.pixel(50, 50));
    // 2 pixels or less on a side: the picture unchanged.
    EXPECT_EQ(ScreenSource::cropped(f, Rect(0, 0, 0.01, 0.5)).width(), 200);
}

// Waits for conditions on what the source got from its callbacks.
struct Events {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<DeviceError> stopped;
    int audioBuffers = 0;
    PcmFormat audioFormat;
    double loudest = 0;
    double lastAudioTime = 0;

    // The predicate runs with the mutex held, so it may read the fields directly but must not lock
    // again. A timeout returns the predicate's last value, so a change that arrives just at the
    // end still counts.
    template <class P>
    bool waitFor(P predicate, std::chrono::milliseconds timeout = std::chrono::milliseconds(4000)) {
        std::unique_lock g(lock);
        return changed.wait_for(g, tessary::test::scaled(timeout), [&] { return predicate(); });
    }
};

using test::poll;

class ScreenSourceStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion here keeps the test body from running, so the bodies can
        // use source without a null check.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        service = ScreenCaptureService::standard();
        auto c = service->shareableContent(true, true);
        ASSERT_TRUE(c.ok());
        content = *c;
        display = *content.display(content.mainDisplayID);
        source = std::make_unique<ScreenSource>(service);
        source->onStop = [this](const DeviceError& e) {
            std::lock_guard g(events.lock);
            events.stopped = e;
            events.changed.notify_all();
        };
    }

    std::shared_ptr<ScreenCaptureService> service;
    ShareableContent content;
    ShareableDisplay display;
    Events events;
    // Declared last and so destroyed first: its handlers capture the fixture and write to events,
    // which must still exist then.
    std::unique_ptr<ScreenSource> source;
};

TEST_F(ScreenSourceStreamTest, DisplayStreamKeepsTheNewestFullFrameUntilStopped) {
    test::X11TestWindow window({.x = 1900, .y = 950, .width = 200, .height = 100});  // a region of its own
    ASSERT_TRUE(source->start(ContentFilter::display(display), 30, false, true, std::nullopt, false, false).ok());
    // Equal full and preview sizes hold only for a 2560x1440 display at scale 1, so the test
    // depends on that screen setup.
    EXPECT_EQ(source->fullSize(), (PixelSize{2560, 1440}));
    EXPECT_EQ(source->previewSize(), (PixelSize{2560, 1440}));
    ASSERT_TRUE(poll([&] { return !source->latest().isNull(); }));
    ScreenSource::Latest l = source->latestSnapshot();
    EXPECT_TRUE(l.isFull);
    EXPECT_FALSE(l.content);
    // The window starts at (1900, 950), so this pixel lies 10 pixels inside its top left corner.
    // Byte 2 of a pixel is red.
    EXPECT_EQ(l.frame.pixel(1910, 960)[2], 255);  // the red quadrant at the window's place

    // Same size and rate: nothing to change; another rate reconfigures without a restart.
    source->setRecording(true, 30);
    source->setRecording(true, 60);
    ASSERT_TRUE(poll([&] { return !source->latest().isNull(); }));

    source->stop();
    // The frame must be gone as soon as stop() returns, hence no polling.
    EXPECT_TRUE(source->latest().isNull());
    // No stream: the newest frame stays.
    ScreenSample sample;
    sample.frame = Frame::allocate(2560, 1440);
    // Hands the source a sample directly, in place of the capture service, since no stream is
    // running.
    source->didOutputScreenSample(sample);
    source->stop();
    EXPECT_FALSE(source->latest().isNull());
    EXPECT_TRUE(source->latestIsFull());
}

TEST_F(ScreenSourceStreamTest, AreaStreamIsSizedByTheArea) {
    ASSERT_TRUE(source->start(ContentFilter::display(display), 30, false, false, Rect(100, 100, 1, 1), false, false).ok());
    EXPECT_EQ(source->fullSize(), (PixelSize{2, 2}));
    EXPECT_EQ(source->previewSize(), (PixelSize{2, 2}));
    // Starts again without a stop(), so the new area has to replace the running stream.
    ASSERT_TRUE(source->start(ContentFilter::display(display), 30, false, false, Rect(100, 100, 640, 360), false, false).ok());
    EXPECT_EQ(source->fullSize(), (PixelSize{640, 360}));
    // Waits for the width and not just for a frame, because a 2 pixel wide frame of the first
    // stream would prove nothing.
    ASSERT_TRUE(poll([&] { return source->latest().width() == 640; }));
    source->stop();
}

TEST_F(ScreenSourceStreamTest, AudioOnlyStreamIgnoresFramesAndRecordingSwitches) {
    ASSERT_TRUE(source->start(ContentFilter::display(display), 1, false, false, std::nullopt, false, true).ok());
    EXPECT_TRUE(source->audioOnly());
    source->setRecording(true, 60);
    // Absence cannot be polled for, so this waits longer than the one second between frames at
    // rate 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(source->latest().isNull());
    source->stop();
}

TEST_F(ScreenSourceStreamTest, ClosingTheCapturedWindowStopsTheStreamThroughItsCallback) {
    // Options is named because make_unique cannot deduce a type from a bare braced list.
    auto window = std::make_unique<test::X11TestWindow>(
        test::X11TestWindow::Options{.x = 300, .y = 300, .width = 320, .height = 200});
    // The list from SetUp was taken before this window existed, so it has to be fetched again.
    auto c = service->shareableContent(true, true);
    ASSERT_TRUE(c.ok());
    const ShareableWindow* w = c->window(window->id());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(source->start(ContentFilter::window(*w), 30, false, false, std::nullopt, false, false).ok());
    EXPECT_EQ(source->fullSize(), (PixelSize{320, 200}));
    ASSERT_TRUE(poll([&] { return !source->latest().isNull(); }));
    // The stream keeps its 320x200 size, so 640x200 is scaled by 0.5 to 320x100.
    window->moveResize(300, 300, 640, 200);  // fitted at half size: the full width, half the height
    ASSERT_TRUE(poll([&] { return source->latestContent() == Rect(0, 0, 1, 0.5); }));
    window->close();
    ASSERT_TRUE(events.waitFor([&] { return events.stopped.has_value(); }));
    EXPECT_EQ(events.stopped->code, DeviceErrorCode::windowClosed);
    // Read right after the stop report, so the source has to drop its frame before it calls
    // onStop.
    EXPECT_TRUE(source->latest().isNull());
    EXPECT_TRUE(source->latestContent().has_value());  // the rectangle stays
    // A new start after the stream ended stops the ended stream first.
    ASSERT_TRUE(source->start(ContentFilter::display(display), 30, false, false, std::nullopt, false, false).ok());
    ASSERT_TRUE(poll([&] { return !source->latest().isNull(); }));
    source->stop();
}

TEST_F(ScreenSourceStreamTest, SystemSoundArrivesAs48kHzStereoBuffers) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs a PulseAudio server";
    source->onAudio = [this](const PcmView& pcm) {
        double peak = 0;
        const float* s = reinterpret_cast<const float*>(pcm.data);
        // Samples of all channels are interleaved, so the count is frames times channels. The peak
        // is found before locking, which keeps the lock short.
        for (int i = 0; i < pcm.frameCount * pcm.format.channels; ++i) peak = std::max(peak, double(std::abs(s[i])));
        std::lock_guard g(events.lock);
        ++events.audioBuffers;
        events.audioFormat = pcm.format;
        events.loudest = std::max(events.loudest, peak);
        events.lastAudioTime = pcm.time.seconds();
        events.changed.notify_all();
    };
    ASSERT_TRUE(source->start(ContentFilter::display(display), 1, false, false, std::nullopt, true, true).ok());
    // A quiet tone: other tests listen to the same sink for loud ones.
    const std::string tone = test::writeToneFile(880, 0.1, 1.5);
    test::TonePlayer player(tone);
    // Half the 0.1 given to the tone file: silent buffers do not pass, and some loss of level is
    // tolerated.
    ASSERT_TRUE(events.waitFor([&] { return events.loudest > 0.05; })) << "buffers: " << events.audioBuffers;
    {
        // Buffers keep arriving until stop(), so the fields are still being written while they are
        // checked.
        std::lock_guard g(events.lock);
        EXPECT_EQ(events.audioFormat.sampleRate, 48000);
        EXPECT_EQ(events.audioFormat.channels, 2);
        EXPECT_EQ(events.audioFormat.sampleFormat, SampleFormat::float32);
        // Buffer times have to be on the host clock, not counted from the start of the stream.
        EXPECT_NEAR(events.lastAudioTime, hostTimeSeconds(), 0.5);
    }
    source->stop();
}

}  // namespace
}  // namespace tessary
