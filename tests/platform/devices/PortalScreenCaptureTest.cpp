// Screen capture on a Wayland session: which session the environment means, how stream
// buffers become upright frames, and the desktop portal with PipeWire on a real headless
// Wayland session (sway, PipeWire, WirePlumber, xdg-desktop-portal-wlr).
#include "platform/devices/PortalScreenCapture.h"
#include "platform/devices/ScreenCastPortal.h"

#include "platform/devices/DisplaySession.h"
#include "platform/devices/ScreenBufferCopy.h"
#include "platform/devices/X11ScreenCapture.h"
#include "platform/settings/Settings.h"
#include "support/EventWait.h"
#include "support/PrivateSessionBus.h"
#include "support/WaylandSession.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary {
namespace {

using test::waitUntil;
using test::WaylandSession;

TEST(DisplaySessionTest, TheSessionTypeDecidesThenTheSockets) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        DisplaySession want;
    };
    const Case cases[] = {
        {"wayland session",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         DisplaySession::wayland},
        {"wayland session whose socket variable was dropped",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
         DisplaySession::wayland},
        {"x11 session with a nested compositor",
         {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}},
         DisplaySession::x11},
        {"no session type, Wayland socket (XWayland too)",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}},
         DisplaySession::wayland},
        {"tty session type, Wayland socket",
         {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         DisplaySession::wayland},
        {"no session type, X display only", {{"DISPLAY", ":99"}}, DisplaySession::x11},
        {"empty values count as unset",
         {{"XDG_SESSION_TYPE", ""}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":5"}},
         DisplaySession::x11},
        {"unspecified session type, nothing else", {{"XDG_SESSION_TYPE", "unspecified"}}, DisplaySession::none},
        {"nothing at all", {}, DisplaySession::none},
    };
    for (const Case& c : cases) {
        const DisplaySession got = detectDisplaySession([&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// A 4 × 2 buffer whose pixel (x, y) has blue x, green y and red 7 (the fourth byte 0, as
// BGRx leaves it), with a stride wider than its rows.
struct SmallBuffer {
    static constexpr int width = 4, height = 2, stride = 24;
    std::uint8_t bytes[stride * height] = {};
    SmallBuffer() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = bytes + y * stride + x * 4;
                p[0] = std::uint8_t(x);
                p[1] = std::uint8_t(y);
                p[2] = 7;
                p[3] = 0;
            }
    }
    ScreenBuffer buffer(ScreenBufferTransform t) const { return {bytes, width, height, stride, std::nullopt, t}; }
};

// Where each upright pixel came from, as "x,y" of the buffer, row by row.
std::vector<std::string> sources(const Frame& f) {
    std::vector<std::string> out;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) {
            const std::uint8_t* p = f.pixel(x, y);
            out.push_back(std::to_string(p[0]) + "," + std::to_string(p[1]));
        }
    return out;
}

// Window is offered in desktop mode exactly where the portal's AvailableSourceTypes hold the
// window bit (2), whatever else they hold (monitor 1, virtual 4, bits a later portal adds).
TEST(ScreenCastPortalTest, WindowsAreOfferedWhereTheSourceTypesHoldTheWindowBit) {
    const std::vector<std::pair<std::uint32_t, bool>> cases = {
        {0, false}, {1, false},           {2, true},           {3, true}, {4, false}, {5, false}, {6, true}, {7, true},
        {8, false}, {0xfffffffdu, false}, {0xffffffffu, true},
    };
    for (const auto& [types, offered] : cases)
        EXPECT_EQ(ScreenCastPortal::offersWindows(types), offered) << "source types " << types;
}

TEST(ScreenBufferCopyTest, TurnsTheCompositorsTransformBackAndMakesPixelsOpaque) {
    // The compositor turned the picture counter-clockwise (after mirroring it left to right,
    // for the flipped ones); the copy shows it as it was. Buffer pixels are named "x,y".
    struct Case {
        ScreenBufferTransform transform;
        int width, height;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {ScreenBufferTransform::none, 4, 2, {"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1", "3,1"}},
        {ScreenBufferTransform::rotated90, 2, 4, {"0,1", "0,0", "1,1", "1,0", "2,1", "2,0", "3,1", "3,0"}},
        {ScreenBufferTransform::rotated180, 4, 2, {"3,1", "2,1", "1,1", "0,1", "3,0", "2,0", "1,0", "0,0"}},
        {ScreenBufferTransform::rotated270, 2, 4, {"3,0", "3,1", "2,0", "2,1", "1,0", "1,1", "0,0", "0,1"}},
        {ScreenBufferTransform::flipped, 4, 2, {"3,0", "2,0", "1,0", "0,0", "3,1", "2,1", "1,1", "0,1"}},
        {ScreenBufferTransform::flipped90, 2, 4, {"0,0", "0,1", "1,0", "1,1", "2,0", "2,1", "3,0", "3,1"}},
        {ScreenBufferTransform::flipped180, 4, 2, {"0,1", "1,1", "2,1", "3,1", "0,0", "1,0", "2,0", "3,0"}},
        {ScreenBufferTransform::flipped270, 2, 4, {"3,1", "3,0", "2,1", "2,0", "1,1", "1,0", "0,1", "0,0"}},
    };
    const SmallBuffer small;
    ScreenBufferCopy copier;
    for (const Case& c : cases) {
        const ScreenBuffer b = small.buffer(c.transform);
        EXPECT_EQ(ScreenBufferCopy::uprightSize(b), std::make_pair(c.width, c.height)) << int(c.transform);
        const Frame out = Frame::allocate(c.width, c.height);
        ASSERT_TRUE(copier.copy(b, out));
        EXPECT_EQ(sources(out), c.want) << "transform " << int(c.transform);
        EXPECT_EQ(out.pixel(0, 0)[3], 255) << "opaque";
        EXPECT_EQ(out.pixel(0, 0)[2], 7) << "red kept";
        // The pointer's place in the buffer lies where its pixel went: every pixel's middle.
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const std::uint8_t* p = out.pixel(x, y);
                const Point at = ScreenBufferCopy::uprightPoint(c.transform, SmallBuffer::width, SmallBuffer::height,
                                                                Point{p[0] + 0.5, p[1] + 0.5});
                EXPECT_EQ(at, (Point{x + 0.5, y + 0.5})) << "transform " << int(c.transform) << " at " << x << "," << y;
            }
    }
}

TEST(ScreenBufferCopyTest, CropsAreasAndScaling) {
    const SmallBuffer small;
    ScreenBufferCopy copier;
    // The compositor's crop: the two middle columns.
    ScreenBuffer cropped = small.buffer(ScreenBufferTransform::none);
    cropped.crop = ScreenBuffer::Crop{1, 0, 2, 2};
    Frame out = Frame::allocate(2, 2);
    ASSERT_TRUE(copier.copy(cropped, out));
    EXPECT_EQ(sources(out), (std::vector<std::string>{"1,0", "2,0", "1,1", "2,1"}));
    // A crop reaching past the buffer is clamped to it.
    cropped.crop = ScreenBuffer::Crop{3, 1, 9, 9};
    EXPECT_EQ(ScreenBufferCopy::uprightSize(cropped), std::make_pair(1, 1));
    // An area of the upright picture, after a half turn: the right half as shown.
    ScreenBuffer turned = small.buffer(ScreenBufferTransform::rotated180);
    turned.area = Rect{0.5, 0, 0.5, 1};
    ASSERT_TRUE(copier.copy(turned, out));
    EXPECT_EQ(sources(out), (std::vector<std::string>{"1,1", "0,1", "1,0", "0,0"}));
    // The same area unturned is a crop of the buffer.
    ScreenBuffer plain = small.buffer(ScreenBufferTransform::none);
    plain.area = Rect{0.5, 0, 0.5, 1};
    ASSERT_TRUE(copier.copy(plain, out));
    EXPECT_EQ(sources(out), (std::vector<std::string>{"2,0", "3,0", "2,1", "3,1"}));
    // Scaled down to the asked size: 2 × 1 averages.
    Frame half = Frame::allocate(2, 1);
    ASSERT_TRUE(copier.copy(small.buffer(ScreenBufferTransform::none), half));
    EXPECT_EQ(half.pixel(0, 0)[2], 7);
    EXPECT_EQ(half.pixel(0, 0)[3], 255);
    // Nothing to copy: a buffer without data, or an area outside the picture.
    ScreenBuffer empty;
    EXPECT_FALSE(copier.copy(empty, out));
    plain.area = Rect{2, 2, 1, 1};
    EXPECT_FALSE(copier.copy(plain, out));
}

// A restore token kept in memory, as the settings keep it between runs.
struct TokenStore {
    std::mutex lock;
    std::string token;
    int saves = 0;
    PortalScreenCaptureOptions options(QDBusConnection bus) {
        PortalScreenCaptureOptions o;
        o.bus = std::move(bus);
        o.loadRestoreToken = [this] {
            std::lock_guard guard(lock);
            return token;
        };
        o.saveRestoreToken = [this](const std::string& t) {
            std::lock_guard guard(lock);
            token = t;
            ++saves;
        };
        return o;
    }
    std::string current() {
        std::lock_guard guard(lock);
        return token;
    }
};

// Frames of a stream, kept for checking.
struct FrameLog {
    std::mutex lock;
    std::vector<Frame> frames;
    std::atomic<int> count{0};
    std::atomic<int> stops{0};
    DeviceError stopError;
    ScreenStream::FrameHandler handler() {
        return [this](const ScreenSample& s) {
            std::lock_guard guard(lock);
            if (frames.size() < 4) frames.push_back(s.frame.clone());
            else frames.back() = s.frame.clone();
            ++count;
        };
    }
    ScreenStream::StopHandler stopHandler() {
        return [this](const DeviceError& e) {
            std::lock_guard guard(lock);
            stopError = e;
            ++stops;
        };
    }
    Frame last() {
        std::lock_guard guard(lock);
        return frames.empty() ? Frame() : frames.back();
    }
};

std::uint32_t rgbAt(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

ScreenStreamConfiguration configurationOf(const ShareableDisplay& d) {
    ScreenStreamConfiguration c;
    c.width = d.width();
    c.height = d.height();
    c.showsCursor = false;
    return c;
}

// Makes and starts a stream of `display` whose frames and stop go to `log`.
::testing::AssertionResult startStream(ScreenCaptureService& service, const ShareableDisplay& display, FrameLog& log,
                                       std::unique_ptr<ScreenStream>& stream) {
    auto made = service.makeStream(ContentFilter::display(display), configurationOf(display), log.stopHandler());
    if (!made) return ::testing::AssertionFailure() << "making the stream: " << made.error().detail;
    stream = std::move(*made);
    if (!stream->addScreenOutput(log.handler(), "app.tessary.screen"))
        return ::testing::AssertionFailure() << "no screen output";
    if (auto started = stream->startCapture(); !started)
        return ::testing::AssertionFailure() << "starting the stream: " << started.error().detail;
    return ::testing::AssertionSuccess();
}

TEST(PortalScreenCaptureTest, TheChosenScreenStreamsTheWaylandWindowsPixels) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020", "--stamp"}));
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    ASSERT_TRUE(service->available().ok());
    const ScreenCaptureAbilities abilities = service->abilities();
    EXPECT_TRUE(abilities.choosesInPicker);
    EXPECT_FALSE(abilities.reportsClicks);
    EXPECT_FALSE(abilities.hidesOwnWindows);
    // The headless seat has no pointer: this portal offers no cursor metadata.
    EXPECT_FALSE(abilities.reportsPointer);

    auto content = service->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    ASSERT_EQ(content->displays.size(), 1u);
    const ShareableDisplay display = content->displays.front();
    EXPECT_EQ(display.frame, (Rect{0, 0, 1280, 720}));
    // This portal offers no windows, though it reports the display it gave as one.
    EXPECT_EQ(display.name, "Chosen display");
    EXPECT_EQ(content->mainDisplayID, display.displayID);
    EXPECT_EQ(session.pickerShown(), 1);
    EXPECT_FALSE(tokens.current().empty()) << "the portal's restore token is kept";

    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*service, display, log, stream));
    // The window redraws its stamp every frame, so frames keep coming.
    ASSERT_TRUE(waitUntil([&] { return log.count.load() >= 10; }, 30000)) << log.count.load() << " frames";
    stream->stopCapture();
    const int afterStop = log.count.load();
    const Frame f = log.last();
    ASSERT_EQ(f.width(), 1280);
    ASSERT_EQ(f.height(), 720);
    EXPECT_EQ(rgbAt(f, 100 + 320, 100 + 240), 0xe0c020u) << "the window";
    EXPECT_EQ(rgbAt(f, 10, 10), 0x204060u) << "the background";
    EXPECT_EQ(rgbAt(f, 1270, 710), 0x204060u) << "the background";
    EXPECT_EQ(f.pixel(10, 10)[3], 255);
    test::runEventsFor(200);
    EXPECT_EQ(log.count.load(), afterStop) << "nothing is delivered once stopped";
    EXPECT_EQ(log.stops.load(), 0) << "a stop asked for is no ending";

    // A still of the same screen, at a smaller size.
    ScreenStreamConfiguration small = configurationOf(display);
    small.width = 640;
    small.height = 360;
    auto still = service->captureImage(ContentFilter::display(display), small);
    ASSERT_TRUE(still.ok()) << still.error().detail;
    EXPECT_EQ(still->width(), 640);
    EXPECT_EQ(rgbAt(*still, (100 + 320) / 2, (100 + 240) / 2), 0xe0c020u);
}

// The compositor sends a client only what changed: on a still screen a stream that starts
// after a still was taken, a new size, and the next stream all still get the picture.
TEST(PortalScreenCaptureTest, AStillScreenReachesEveryStreamAndSize) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));  // drawn once
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto content = service->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    const ShareableDisplay display = content->displays.front();
    ScreenStreamConfiguration small = configurationOf(display);
    small.width = 320;
    small.height = 180;
    auto still = service->captureImage(ContentFilter::display(display), small);
    ASSERT_TRUE(still.ok()) << still.error().detail;

    struct Case {
        const char* what;
        int width, height;  // the size asked of the running stream; 0: a new stream at the screen's
    };
    std::unique_ptr<ScreenStream> stream;
    std::unique_ptr<FrameLog> log;
    for (const Case& c : {Case{"a stream after the still", 0, 0}, Case{"the same stream at a new size", 640, 360},
                          Case{"the next stream", 0, 0}}) {
        SCOPED_TRACE(c.what);
        if (c.width == 0) {
            stream.reset();
            log = std::make_unique<FrameLog>();
            ASSERT_TRUE(startStream(*service, display, *log, stream));
        } else {
            const int before = log->count.load();
            ScreenStreamConfiguration resized = configurationOf(display);
            resized.width = c.width;
            resized.height = c.height;
            ASSERT_TRUE(stream->updateConfiguration(resized).ok());
            ASSERT_TRUE(waitUntil([&] { return log->count.load() > before; }, 10000));
        }
        ASSERT_TRUE(waitUntil([&] { return log->count.load() >= 1; }, 10000));
        const Frame f = log->last();
        const int w = c.width ? c.width : 1280, h = c.height ? c.height : 720;
        ASSERT_EQ(f.width(), w);
        ASSERT_EQ(f.height(), h);
        EXPECT_EQ(rgbAt(f, (100 + 320) * w / 1280, (100 + 240) * h / 720), 0xe0c020u) << "the window";
        EXPECT_EQ(rgbAt(f, 10, 10), 0x204060u) << "the background";
    }
}

// A still screen sends one picture when a cast starts. A compositor that sends it late (a
// busy machine) still gives the still its picture, and the stream after it the same.
TEST(PortalScreenCaptureTest, AStillScreensOnePictureCountsThoughItComesLate) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));  // drawn once
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto content = service->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    const ShareableDisplay display = content->displays.front();

    // The compositor holds still while the still's stream starts, and for 8 s after (or until
    // the call gives up, if it does): a fixed hold, shorter than the still's own patience, and
    // not lengthened with the test's limits on a busy machine.
    ASSERT_TRUE(session.signal("sway", SIGSTOP));
    auto still = std::async(std::launch::async,
                            [&] { return service->captureImage(ContentFilter::display(display), configurationOf(display)); });
    still.wait_for(std::chrono::seconds(8));
    ASSERT_TRUE(session.signal("sway", SIGCONT));
    ASSERT_TRUE(waitUntil([&] { return still.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000))
        << "the still call did not return";
    const auto picture = still.get();
    ASSERT_TRUE(picture.ok()) << picture.error().detail;
    EXPECT_EQ(rgbAt(*picture, 100 + 320, 100 + 240), 0xe0c020u) << "the window";

    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*service, display, log, stream));
    ASSERT_TRUE(waitUntil([&] { return log.count.load() >= 1; }, 30000)) << "no picture reached the next stream";
    EXPECT_EQ(rgbAt(log.last(), 100 + 320, 100 + 240), 0xe0c020u) << "the window";
}

// On a busy machine the graph cycle carrying a still screen's one picture can run before our
// stream has joined the graph; the picture then waits in the link until the producer runs
// another cycle. The session's portal holds each cast's first picture back that way until a
// consumer asks for a picture, as a compositor honouring PipeWire's requests would send it.
TEST(PortalScreenCaptureTest, AStillScreensPictureLeftWaitingInTheGraphIsAskedFor) {
    qputenv("TESSARY_PORTAL_HOLDS_FIRST_PICTURE", "1");
    WaylandSession session;
    qunsetenv("TESSARY_PORTAL_HOLDS_FIRST_PICTURE");
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));  // drawn once
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto content = service->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    const ShareableDisplay display = content->displays.front();

    auto still = service->captureImage(ContentFilter::display(display), configurationOf(display));
    ASSERT_TRUE(still.ok()) << still.error().detail;
    EXPECT_EQ(rgbAt(*still, 100 + 320, 100 + 240), 0xe0c020u) << "the window";

    // A recording's stream of the same cast starts from that picture.
    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*service, display, log, stream));
    ASSERT_TRUE(waitUntil([&] { return log.count.load() >= 1; }, 30000)) << "no picture reached the stream";
    EXPECT_EQ(rgbAt(log.last(), 100 + 320, 100 + 240), 0xe0c020u) << "the window";
}

// A still taken while a stream of its source runs (the studio's page does so after choosing
// again) comes from that stream and leaves the portal's cast serving it and the next one.
TEST(PortalScreenCaptureTest, AStillWhileItsSourceStreamsLeavesTheCastRunning) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));  // drawn once
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto content = service->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    const ShareableDisplay display = content->displays.front();
    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*service, display, log, stream));

    ScreenStreamConfiguration small = configurationOf(display);
    small.width = 320;
    small.height = 180;
    auto still = service->captureImage(ContentFilter::display(display), small);
    ASSERT_TRUE(still.ok()) << still.error().detail;
    EXPECT_EQ(still->width(), 320);
    EXPECT_EQ(rgbAt(*still, (100 + 320) / 4, (100 + 240) / 4), 0xe0c020u) << "the window";

    // The next stream of the source starts and shows it.
    stream->stopCapture();
    FrameLog next;
    auto made = service->makeStream(ContentFilter::display(display), configurationOf(display), next.stopHandler());
    ASSERT_TRUE(made.ok()) << made.error().detail;
    stream = std::move(*made);
    ASSERT_TRUE(stream->addScreenOutput(next.handler(), "app.tessary.screen").ok());
    const auto started = stream->startCapture();
    ASSERT_TRUE(started.ok()) << started.error().detail;
    ASSERT_TRUE(waitUntil([&] { return next.count.load() >= 1 || next.stops.load() > 0; }, 30000))
        << "no picture reached the next stream";
    {
        std::lock_guard guard(next.lock);
        ASSERT_EQ(next.stops.load(), 0) << next.stopError.detail;
    }
    EXPECT_EQ(rgbAt(next.last(), 100 + 320, 100 + 240), 0xe0c020u) << "the window";
}

TEST(PortalScreenCaptureTest, TheRestoreTokenSkipsThePickerUntilChoosingAgain) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    TokenStore tokens;
    {
        auto first = makePortalScreenCaptureService(tokens.options(session.bus()));
        ASSERT_TRUE(first->shareableContent(true, true).ok());
    }
    ASSERT_EQ(session.pickerShown(), 1);
    const std::string firstToken = tokens.current();
    ASSERT_FALSE(firstToken.empty());

    // The next run (a new service) reuses the kept choice without asking.
    auto second = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto content = second->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    EXPECT_EQ(session.pickerShown(), 1) << "the picker was shown again despite the restore token";
    EXPECT_FALSE(tokens.current().empty());

    // "Choose again" forgets it: the picker shows once more.
    second->chooseAgain();
    EXPECT_TRUE(tokens.current().empty());
    ASSERT_TRUE(second->shareableContent(true, true).ok());
    EXPECT_EQ(session.pickerShown(), 2);
}

// "Choose again" as the studio does it: the running stream stops, the portal asks again, a
// still of the new choice, then its stream; every screen holds still. The same display chosen
// again gets a new cast, to which the compositor sends nothing until the screen changes; a
// second display of another size gets its first picture.
TEST(PortalScreenCaptureTest, ChoosingAgainStreamsTheNewChoice) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));  // drawn once
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto first = service->shareableContent(true, true);
    ASSERT_TRUE(first.ok()) << first.error().detail;
    const ShareableDisplay display = first->displays.front();
    ASSERT_TRUE(service->captureImage(ContentFilter::display(display), configurationOf(display)).ok());
    auto log = std::make_unique<FrameLog>();
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*service, display, *log, stream));
    ASSERT_TRUE(waitUntil([&] { return log->count.load() >= 1; }, 30000)) << "no picture of the first choice";

    struct Case {
        const char* what;
        const char* output;  // a new display of this size, else the first one again
        Size size;
        Point probe;  // a point of the display and its colour
        std::uint32_t colour;
    };
    int picked = 1;
    for (const Case& c : {Case{"the same display", nullptr, {1280, 720}, {100 + 320, 100 + 240}, 0xe0c020u},
                          Case{"the same display once more", nullptr, {1280, 720}, {10, 10}, 0x204060u},
                          Case{"a second display of another size", "800x600", {800, 600}, {400, 300}, 0x802020u}}) {
        SCOPED_TRACE(c.what);
        QString output = QStringLiteral("HEADLESS-1");
        if (c.output) output = session.addOutput(QString::fromLatin1(c.output), QStringLiteral("#802020"));
        ASSERT_FALSE(output.isEmpty());
        session.setPickerAnswer(output);
        stream->stopCapture();
        stream.reset();
        service->chooseAgain();
        auto again = service->shareableContent(true, true);
        ASSERT_TRUE(again.ok()) << again.error().detail;
        ASSERT_EQ(session.pickerShown(), ++picked);
        const ShareableDisplay chosen = again->displays.front();
        ASSERT_EQ(chosen.frame.size, c.size);
        auto still = service->captureImage(ContentFilter::display(chosen), configurationOf(chosen));
        ASSERT_TRUE(still.ok()) << still.error().detail;
        EXPECT_EQ(rgbAt(*still, int(c.probe.x), int(c.probe.y)), c.colour);

        log = std::make_unique<FrameLog>();
        ASSERT_TRUE(startStream(*service, chosen, *log, stream));
        ASSERT_TRUE(waitUntil([&] { return log->count.load() >= 1 || log->stops.load() > 0; }, 30000))
            << "no picture of the new choice";
        {
            std::lock_guard guard(log->lock);
            ASSERT_EQ(log->stops.load(), 0) << log->stopError.detail;
        }
        const Frame f = log->last();
        EXPECT_EQ(f.width(), int(c.size.width));
        EXPECT_EQ(f.height(), int(c.size.height));
        EXPECT_EQ(rgbAt(f, int(c.probe.x), int(c.probe.y)), c.colour);
    }
}

// What the session's back-end (xdg-desktop-portal-wlr 0.7) does that the kept picture makes up
// for: it asks the compositor for the changes since its own last picture of a display, so a
// second cast of a still display gets none. A service with nothing kept (the next run of the
// application) says so within its bound, with no empty picture taken for the screen; the
// next change of the screen reaches the cast.
TEST(PortalScreenCaptureTest, ANewCastOfAStillDisplayGetsAPictureOnlyOnceItChanges) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));  // drawn once
    ShareableDisplay display;
    {
        TokenStore tokens;
        auto first = makePortalScreenCaptureService(tokens.options(session.bus()));
        auto content = first->shareableContent(true, true);
        ASSERT_TRUE(content.ok()) << content.error().detail;
        display = content->displays.front();
        ASSERT_TRUE(first->captureImage(ContentFilter::display(display), configurationOf(display)).ok());
    }
    TokenStore tokens;
    auto next = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto content = next->shareableContent(true, true);
    ASSERT_TRUE(content.ok()) << content.error().detail;
    display = content->displays.front();
    auto still = next->captureImage(ContentFilter::display(display), configurationOf(display));
    ASSERT_FALSE(still.ok()) << "this back-end sent a new cast of a still display its picture";
    EXPECT_EQ(still.error().code, DeviceErrorCode::captureFailed);

    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*next, display, log, stream));
    session.swaymsg({QStringLiteral("output HEADLESS-1 bg #204061 solid_color")});
    ASSERT_TRUE(waitUntil([&] { return log.count.load() >= 1; }, 30000)) << "no picture after the change";
    EXPECT_EQ(rgbAt(log.last(), 100 + 320, 100 + 240), 0xe0c020u) << "the window";
    EXPECT_EQ(rgbAt(log.last(), 10, 10), 0x204061u) << "the changed background";
}

// The PipeWire nodes of the session, as `pw-cli` lists them; nullopt when it could not ask.
std::optional<std::vector<std::uint32_t>> pipeWireNodes(const WaylandSession& session) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), session.value(QStringLiteral("XDG_RUNTIME_DIR")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pw-cli"), {QStringLiteral("ls"), QStringLiteral("Node")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    std::vector<std::uint32_t> nodes;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QByteArray text = line.trimmed();
        if (!text.startsWith("id ")) continue;
        nodes.push_back(text.mid(3, text.indexOf(',') - 3).toUInt());
    }
    return nodes;
}

TEST(PortalScreenCaptureTest, ChoosingAgainReturnsOnlyOnceTheOldCastIsGone) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    // A screen that changes, as a desktop does (the still-screen tests cover the other road).
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020,20c0e0", "--period", "500"}));
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto first = service->shareableContent(true, true);
    ASSERT_TRUE(first.ok()) << first.error().detail;
    const ShareableDisplay display = first->displays.front();
    const auto node = std::uint32_t(display.displayID);
    // The cast has run and was read; its back-end may keep it a while after its session closed.
    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
    ASSERT_TRUE(startStream(*service, display, log, stream));
    ASSERT_TRUE(waitUntil([&] { return log.count.load() >= 1; }, 30000)) << "no picture of the first choice";
    auto before = pipeWireNodes(session);
    ASSERT_TRUE(before) << "pw-cli did not list the session's nodes";
    ASSERT_NE(std::find(before->begin(), before->end(), node), before->end()) << "the cast's node " << node;

    stream->stopCapture();
    stream.reset();
    service->chooseAgain();
    auto after = pipeWireNodes(session);
    ASSERT_TRUE(after) << "pw-cli did not list the session's nodes";
    EXPECT_EQ(std::find(after->begin(), after->end(), node), after->end()) << "the old cast's node " << node << " is left";
}

TEST(PortalScreenCaptureTest, TheRestoreTokenIsKeptInTheSettingsGivenElseForTheServicesLife) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    PortalScreenCaptureOptions kept;
    kept.bus = session.bus();
    kept.settings = &settings;
    {
        auto first = makePortalScreenCaptureService(kept);
        ASSERT_TRUE(first->shareableContent(true, true).ok());
    }
    ASSERT_EQ(session.pickerShown(), 1);
    EXPECT_FALSE(settings.string("screenCastRestoreToken").value_or(std::string()).empty());
    auto second = makePortalScreenCaptureService(kept);
    ASSERT_TRUE(second->shareableContent(true, true).ok());
    EXPECT_EQ(session.pickerShown(), 1) << "the settings' token was not used";

    // Without a store a new service asks again.
    PortalScreenCaptureOptions bare;
    bare.bus = session.bus();
    auto third = makePortalScreenCaptureService(bare);
    ASSERT_TRUE(third->shareableContent(true, true).ok());
    EXPECT_EQ(session.pickerShown(), 2);
}

TEST(PortalScreenCaptureTest, RefusedPickerAndMissingPortalAreSaidSo) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    TokenStore tokens;
    session.setPickerAnswer(QString());
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    auto refused = service->shareableContent(true, true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, DeviceErrorCode::sharingRefused) << refused.error().detail;
    EXPECT_TRUE(tokens.current().empty());
    // Answered when the person asks to choose again: the listing works again.
    session.setPickerAnswer(QStringLiteral("HEADLESS-1"));
    service->chooseAgain();
    EXPECT_TRUE(service->shareableContent(true, true).ok());

    // A session bus without the portal, one that starts no installed service (a session bus
    // that does would start the installed portal, which is then there, without a back-end for
    // this desktop).
    test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address().isEmpty());
    {
        QDBusConnection bare = bus.connect(QStringLiteral("portal-less"));
        ASSERT_TRUE(bare.isConnected());
        auto missing = makePortalScreenCaptureService(tokens.options(bare));
        const auto available = missing->available();
        ASSERT_FALSE(available.ok());
        EXPECT_EQ(available.error().code, DeviceErrorCode::portalUnavailable) << available.error().detail;
        auto listing = missing->shareableContent(true, true);
        ASSERT_FALSE(listing.ok());
        EXPECT_EQ(listing.error().code, DeviceErrorCode::portalUnavailable);
        EXPECT_FALSE(missing->abilities().capturesWindows);
    }
    bus.disconnect(QStringLiteral("portal-less"));
}

// The portal answers a request 1 when the person refused, 2 when it ended another way (its
// back-end failed): only the first is the user's refusal.
TEST(PortalScreenCaptureTest, TheBackEndsFailureIsNotTheUsersRefusal) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    struct Case {
        const char* what;
        bool backEndQuits;  // else the person refuses
        DeviceErrorCode expected;
    };
    // The back-end's end comes last: it does not come back.
    for (const Case& c : {Case{"the person refused", false, DeviceErrorCode::sharingRefused},
                          Case{"the back-end quit while its picker was open", true, DeviceErrorCode::sharingFailed}}) {
        SCOPED_TRACE(c.what);
        const int shown = session.pickerShown();
        ASSERT_TRUE(session.holdPicker());
        TokenStore tokens;
        auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
        auto listing = std::async(std::launch::async, [&] { return service->shareableContent(true, true); });
        ASSERT_TRUE(waitUntil([&] { return session.pickerShown() > shown; }, 30000)) << "the picker was not shown";
        if (c.backEndQuits) ASSERT_TRUE(session.endScreenSharing());
        else ASSERT_TRUE(session.releasePicker(QString()));
        ASSERT_TRUE(waitUntil([&] { return listing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000))
            << "the portal did not answer";
        const auto answer = listing.get();
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().code, c.expected) << answer.error().detail;
    }
}

// A session with a window on screen and the service over it; startCast() chooses the display
// and streams it until the stream has shown a few pictures.
class PortalCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARY_REQUIRE_WAYLAND_SESSION(session);
        ASSERT_TRUE(session.showWindow({"--colours", "30c060", "--stamp"}));
        service = makePortalScreenCaptureService(tokens.options(session.bus()));
        display.displayID = 1;
        display.frame = Rect{0, 0, 1280, 720};
    }
    void startCast() {
        auto content = service->shareableContent(true, true);
        ASSERT_TRUE(content.ok()) << content.error().detail;
        display = content->displays.front();
        ASSERT_TRUE(startStream(*service, display, log, stream));
        ASSERT_TRUE(waitUntil([&] { return log.count.load() >= 3; }, 30000));
    }
    // Waits until the running stream stopped, and says why.
    DeviceErrorCode streamStopped() {
        EXPECT_TRUE(waitUntil([&] { return log.stops.load() > 0; }, 20000)) << "the stream did not notice";
        std::lock_guard guard(log.lock);
        return log.stopError.code;
    }

    WaylandSession session;
    TokenStore tokens;
    std::shared_ptr<ScreenCaptureService> service;
    ShareableDisplay display;  // the chosen display once startCast() chose it
    FrameLog log;
    std::unique_ptr<ScreenStream> stream;
};

TEST_F(PortalCastTest, SharingEndedByTheCompositorStopsTheStream) {
    ASSERT_NO_FATAL_FAILURE(startCast());
    ASSERT_TRUE(session.endScreenSharing());
    EXPECT_EQ(streamStopped(), DeviceErrorCode::sharingEnded);
    test::runEventsFor(300);
    EXPECT_EQ(log.stops.load(), 1) << "said once";
    const int after = log.count.load();
    test::runEventsFor(300);
    EXPECT_EQ(log.count.load(), after);
    stream->stopCapture();  // after the end: harmless
}

// One refusal is one picker: the listing, a still and a stream that want the screen after it are
// told of the refusal without asking again; only choosing again shows the picker, once, and a
// second refusal there holds the same way.
TEST(PortalScreenCaptureTest, ARefusalShowsThePickerOnceUntilChoosingAgain) {
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    TokenStore tokens;
    session.setPickerAnswer(QString());
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    ShareableDisplay display;
    display.displayID = 1;
    display.frame = Rect{0, 0, 1280, 720};
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round == 1 ? "the first picker" : "choosing again");
        if (round == 2) service->chooseAgain();
        const auto listing = service->shareableContent(true, true);
        ASSERT_FALSE(listing.ok());
        EXPECT_EQ(listing.error().code, DeviceErrorCode::sharingRefused) << listing.error().detail;
        const auto again = service->shareableContent(true, true);
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().code, DeviceErrorCode::sharingRefused);
        const auto still = service->captureImage(ContentFilter::display(display), configurationOf(display));
        ASSERT_FALSE(still.ok());
        EXPECT_EQ(still.error().code, DeviceErrorCode::sharingRefused);
        FrameLog log;
        const auto stream = service->makeStream(ContentFilter::display(display), configurationOf(display), log.stopHandler());
        ASSERT_FALSE(stream.ok());
        EXPECT_EQ(stream.error().code, DeviceErrorCode::sharingRefused);
        EXPECT_EQ(session.pickerShown(), round);
    }
    session.setPickerAnswer(QStringLiteral("HEADLESS-1"));
    service->chooseAgain();
    EXPECT_TRUE(service->shareableContent(true, true).ok());
    EXPECT_EQ(session.pickerShown(), 3);
}

// A desktop portal that runs but has no back-end for this desktop cannot share the screen: said
// as such, not as a missing portal or a failure worth retrying, and no picker is asked for.
TEST(PortalScreenCaptureTest, APortalWithoutABackEndForThisDesktopIsSaidSo) {
    WaylandSession session(QStringLiteral("1280x720"), WaylandSession::PortalBackEnd::none);
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    TokenStore tokens;
    auto service = makePortalScreenCaptureService(tokens.options(session.bus()));
    const auto available = service->available();
    ASSERT_FALSE(available.ok());
    EXPECT_EQ(available.error().code, DeviceErrorCode::sharingUnsupported) << available.error().detail;
    const auto listing = service->shareableContent(true, true);
    ASSERT_FALSE(listing.ok());
    EXPECT_EQ(listing.error().code, DeviceErrorCode::sharingUnsupported) << listing.error().detail;
    service->chooseAgain();
    const auto again = service->shareableContent(true, true);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, DeviceErrorCode::sharingUnsupported);
    EXPECT_EQ(session.pickerShown(), 0);
}

// PipeWire, which carries the cast, goes away, while a cast runs or before any screen was
// chosen: a running stream says so within seconds, in its own words, and what wants the screen
// next (the first choice, a new choice, its still, its stream) is told the same at once, with
// no picker whose answer could never come (the back-end lost its PipeWire too).
class PipeWireGoneTest : public PortalCastTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PipeWireGoneTest, IsSaidAtOnceAndWaitedForByNothing) {
    const bool castRunning = GetParam();
    if (castRunning) {
        ASSERT_NO_FATAL_FAILURE(startCast());
    }
    const int shown = session.pickerShown();
    ASSERT_TRUE(session.signal("pipewire", SIGKILL));
    if (castRunning) {
        EXPECT_EQ(streamStopped(), DeviceErrorCode::pipeWireUnavailable);
        stream.reset();
    }
    // PipeWire's socket where a program on that desktop finds it, in the session's runtime folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", session.value(QStringLiteral("XDG_RUNTIME_DIR")).toUtf8());
    const auto restore = qScopeGuard([&] {
        if (runtime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", runtime);
    });
    // Once the killed server is gone its socket refuses every connection.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QByteArray path = QFile::encodeName(session.value(QStringLiteral("XDG_RUNTIME_DIR")) + "/pipewire-0");
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0;
            ::close(fd);
            return refused;
        },
        10000));

    // Each asks in turn on a thread of its own; a portal that never answers would hold it
    // for ten minutes.
    const auto answered = [](auto call) {
        auto asked = std::async(std::launch::async, call);
        const bool said = waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    10000);
        EXPECT_TRUE(said) << "nothing said";
        return said ? std::optional(asked.get()) : std::nullopt;
    };
    FrameLog next;
    const auto restarted = answered([&]() -> Status<DeviceError> {
        auto made = service->makeStream(ContentFilter::display(display), configurationOf(display), next.stopHandler());
        if (!made) return made.error();
        if (auto s = (*made)->addScreenOutput(next.handler(), "app.tessary.screen"); !s) return s;
        return (*made)->startCapture();
    });
    ASSERT_TRUE(restarted && !restarted->ok());
    EXPECT_EQ(restarted->error().code, DeviceErrorCode::pipeWireUnavailable) << restarted->error().detail;
    // The first choice (where none was made yet), then new choices: the second has no sharing
    // session left to find PipeWire gone through.
    for (int round = castRunning ? 1 : 0; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "new choice number " << round);
        const auto chosen = answered([&] {
            if (round > 0) service->chooseAgain();
            return service->shareableContent(true, true);
        });
        ASSERT_TRUE(chosen && !chosen->ok());
        EXPECT_EQ(chosen->error().code, DeviceErrorCode::pipeWireUnavailable) << chosen->error().detail;
        const auto still = answered(
            [&] { return service->captureImage(ContentFilter::display(display), configurationOf(display)); });
        ASSERT_TRUE(still && !still->ok());
        EXPECT_EQ(still->error().code, DeviceErrorCode::pipeWireUnavailable) << still->error().detail;
    }
    EXPECT_EQ(session.pickerShown(), shown) << "a picker for a choice that cannot be read";
}

INSTANTIATE_TEST_SUITE_P(PortalScreenCaptureTest, PipeWireGoneTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WhileACastRuns" : "BeforeAnyChoice"; });

}  // namespace
}  // namespace tessary
