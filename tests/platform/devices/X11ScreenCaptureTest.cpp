/*
 * Runs the X11 screen capture service against a live X server: the tests map windows of known
 * colours, ask for a listing, a single picture or a stream, and compare pixels at places worked
 * out from the windows' geometry. Filters are built from a listing, so the windows a test relies
 * on are mapped before the listing is taken. Stream callbacks come in on the stream's own thread
 * and pass through a collector whose mutex guards what the test then reads. Most tests share the
 * display named by DISPLAY; the one with a compositing manager starts a server of its own and
 * points DISPLAY at it meanwhile.
 */
#include "platform/devices/ScreenStream.h"
#include "platform/devices/X11ScreenCapture.h"
#include "support/EventWait.h"
#include "support/PrivateXServer.h"
#include "support/TimeScale.h"

#include "platform/devices/X11TestWindow.h"

#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace tessary {
namespace {

using test::Rgb;
using test::X11TestWindow;

Rgb pixelAt(const Frame& f, int x, int y) {
    // Frame bytes run blue, green, red, alpha; this turns them round into the red, green, blue
    // order of Rgb.
    const std::uint8_t* p = f.pixel(x, y);
    return {p[2], p[1], p[0]};
}

// Allows a difference of up to 7 per channel. That is still tight enough to tell the darkest root
// colour used here, 0x202124, from black, as its channels are 32 or more away from 0.
bool same(Rgb a, Rgb b) { return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8; }

::testing::AssertionResult showsWindow(const Frame& f, const X11TestWindow& w, int offsetX, int offsetY) {
    const auto& o = w.options();
    // Samples the middle of each quadrant, well away from the edges between colours: a 400 by 300
    // window is read at x 100 and 300, y 75 and 225. The offsets are where the window's top-left
    // corner falls in the frame, for frames at full scale.
    for (int qy : {o.height / 4, 3 * o.height / 4})
        for (int qx : {o.width / 4, 3 * o.width / 4}) {
            const Rgb want = w.colourAt(qx, qy), got = pixelAt(f, offsetX + qx, offsetY + qy);
            if (!same(want, got))
                return ::testing::AssertionFailure() << "at " << qx << "," << qy << " want " << want.r << "/" << want.g
                                                     << "/" << want.b << " got " << got.r << "/" << got.g << "/" << got.b;
        }
    return ::testing::AssertionSuccess();
}

// Tests of several processes share one display: each test that reads the screen at a place
// keeps its windows to a region of its own.

// Collects what a stream delivers and wakes the test when a condition holds.
struct Collector {
    // Guards the fields below, which the stream's callbacks write while the test thread reads
    // them.
    std::mutex lock;
    std::condition_variable changed;
    ScreenSample last;
    int frames = 0;
    std::optional<DeviceError> stopped;
    std::string frameThread;

    void onFrame(const ScreenSample& s) {
        // Linux limits a thread name to 15 characters and a terminating zero, so 32 bytes hold
        // any. The name is taken here because this runs on the delivering thread.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard g(lock);
        last = s;
        ++frames;
        frameThread = name;
        changed.notify_all();
    }
    void onStop(const DeviceError& e) {
        std::lock_guard g(lock);
        stopped = e;
        changed.notify_all();
    }
    // The predicate runs with the lock held, so it may read the fields but must not lock again.
    // Returns false if the condition still does not hold when the scaled timeout ends.
    template <class P>
    bool waitFor(P predicate, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        std::unique_lock g(lock);
        return changed.wait_for(g, tessary::test::scaled(timeout), [&] { return predicate(); });
    }
};

class X11ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        service = ScreenCaptureService::standard();
        ASSERT_TRUE(service->available().ok());
    }
    ShareableContent content() {
        auto c = service->shareableContent(true, true);
        // A failed listing is recorded but does not end the test, as an ASSERT cannot be used in a
        // function returning a value; the caller gets an empty listing and has to check what it
        // looks up.
        EXPECT_TRUE(c.ok());
        return c.ok() ? *c : ShareableContent{};
    }
    ShareableDisplay mainDisplay() {
        ShareableContent c = content();
        const ShareableDisplay* d = c.display(c.mainDisplayID);
        // The pointer refers into the local listing, so the display is copied out before that
        // listing goes away.
        return d ? *d : ShareableDisplay{};
    }
    // One frame pixel per display pixel, so a window's screen position is also its position in the
    // frame. The pointer is left out because it could lie over a sampled pixel.
    static ScreenStreamConfiguration fullSize(const ShareableDisplay& d) {
        ScreenStreamConfiguration c;
        c.width = d.width();
        c.height = d.height();
        c.showsCursor = false;
        return c;
    }

    std::shared_ptr<ScreenCaptureService> service;
};

TEST_F(X11ScreenCaptureTest, ListsTheDisplayAndTheWindowsWithTheirApplications) {
    X11TestWindow window({.x = 120, .y = 80, .width = 360, .height = 240, .title = "Known Colours"});
    ShareableContent c = content();
    ASSERT_FALSE(c.displays.empty());
    const ShareableDisplay* main = c.display(c.mainDisplayID);
    ASSERT_NE(main, nullptr);
    // The shared display has to be 2560 by 1440; the window positions and frame sizes in the other
    // tests count on that as well.
    EXPECT_EQ(main->width(), 2560);
    EXPECT_EQ(main->height(), 1440);
    EXPECT_EQ(main->pointPixelScale, 1.0);
    EXPECT_FALSE(main->name.empty());

    const ShareableWindow* w = c.window(window.id());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, std::optional<std::string>("Known Colours"));
    EXPECT_EQ(w->frame, Rect(120, 80, 360, 240));
    EXPECT_TRUE(w->isOnScreen);
    EXPECT_EQ(w->windowLayer, 0);
    ASSERT_TRUE(w->owningApplication);
    EXPECT_EQ(w->owningApplication->bundleIdentifier, "TessaryTestApp");
    EXPECT_NE(std::find(c.applications.begin(), c.applications.end(), *w->owningApplication), c.applications.end());
    // Front to back: a window mapped later is listed before.
    X11TestWindow later({.x = 10, .y = 10, .width = 300, .height = 200, .title = "Later"});
    c = content();
    // Returns an iterator into the current c.windows, so two positions can be compared just as
    // long as c is not reassigned between them.
    auto position = [&](xcb_window_t id) {
        return std::find_if(c.windows.begin(), c.windows.end(), [&](const ShareableWindow& w) { return w.windowID == id; });
    };
    ASSERT_NE(position(later.id()), c.windows.end());
    EXPECT_LT(position(later.id()), position(window.id()));

    // Unmapped windows are left out of on-screen listings.
    window.close();
    c = content();
    EXPECT_EQ(c.window(window.id()), nullptr);
}

TEST_F(X11ScreenCaptureTest, AClientListLeftByAWindowManagerThatExitedIsIgnored) {
    // What a window manager that has gone leaves on the root: its check window and a client
    // list naming only windows that no longer exist.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                                                           nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK"), clients = atom("_NET_CLIENT_LIST");
    // Creating a window and destroying it at once gives an id of the right form that names
    // nothing, like the ids a departed manager leaves behind.
    const xcb_window_t gone = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, gone, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      0, nullptr);
    xcb_destroy_window(c, gone);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &gone);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, clients, XCB_ATOM_WINDOW, 32, 1, &gone);
    // Waiting for any reply makes sure the server has carried out the requests above, since the
    // service reads the root over another connection, with no ordering between the two.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Root properties outlive the connection that set them, so they are deleted even when an
    // assertion returns early; otherwise later tests on this display would meet the stale list.
    // The round trip makes the deletions take effect before disconnecting.
    auto cleanUp = qScopeGuard([&] {
        xcb_delete_property(c, root, check);
        xcb_delete_property(c, root, clients);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    });

    X11TestWindow window({.x = 140, .y = 90, .width = 200, .height = 120, .title = "After The Manager"});
    const ShareableContent listed = content();
    const ShareableWindow* w = listed.window(window.id());
    ASSERT_NE(w, nullptr) << "a stale client list hid every window";
    EXPECT_TRUE(w->owningApplication.has_value());
}

TEST_F(X11ScreenCaptureTest, DisplayPictureShowsTheWindowAtItsPlace) {
    X11TestWindow window({.x = 1400, .y = 900, .width = 400, .height = 300});
    const ShareableDisplay d = mainDisplay();
    auto frame = service->captureImage(ContentFilter::display(d), fullSize(d));
    ASSERT_TRUE(frame.ok()) << frame.error().detail;
    ASSERT_EQ(frame->width(), 2560);
    EXPECT_TRUE(showsWindow(*frame, window, 1400, 900));
    EXPECT_EQ(frame->pixel(1410, 910)[3], 255);  // opaque

    // An area of the display: the window's top-left quadrant at the area's origin.
    ScreenStreamConfiguration area = fullSize(d);
    // The frame has the size of the area, so nothing is scaled: area pixel (100, 75) is screen
    // pixel (1500, 975), which is window pixel (100, 75).
    area.sourceRect = Rect(1400, 900, 200, 150);
    area.width = 200;
    area.height = 150;
    auto part = service->captureImage(ContentFilter::display(d), area);
    ASSERT_TRUE(part.ok());
    EXPECT_TRUE(same(pixelAt(*part, 100, 75), window.colourAt(100, 75)));
    // The last pixel of the 200 by 150 quadrant, where an area shifted by one pixel would show a
    // neighbouring colour.
    EXPECT_TRUE(same(pixelAt(*part, 199, 149), window.colourAt(199, 149)));

    // A smaller frame is the whole display scaled down.
    ScreenStreamConfiguration small = fullSize(d);
    small.width = 1280;
    small.height = 720;
    auto scaled = service->captureImage(ContentFilter::display(d), small);
    ASSERT_TRUE(scaled.ok());
    // At half scale the window's corner (1400, 900) falls at (700, 450), and its pixel (100, 75)
    // about 50 right of and 37 below that.
    EXPECT_TRUE(same(pixelAt(*scaled, 700 + 50, 450 + 37), window.colourAt(100, 75)));
}

TEST_F(X11ScreenCaptureTest, OwnWindowsNeverShowWhenTheirApplicationIsExcluded) {
    X11TestWindow other({.x = 1900, .y = 100, .width = 400, .height = 300});
    // Lies wholly inside the other window and carries this process's id, which ties it to the
    // application excluded below.
    X11TestWindow ours({.x = 1950,
                        .y = 120,
                        .width = 200,
                        .height = 150,
                        .windowClass = "BrimvoStudio",
                        .processID = int(getpid()),
                        .quadrants = false,
                        .colour = 0xff00ff});
    ShareableContent c = content();
    ASSERT_TRUE(c.currentProcessApplication);
    const ShareableDisplay d = *c.display(c.mainDisplayID);

    // The control picture: without it, the absence of magenta below could simply mean that the
    // window was never drawn.
    auto plain = service->captureImage(ContentFilter::display(d), fullSize(d));
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(same(pixelAt(*plain, 2000, 150), {255, 0, 255}));  // without hiding it shows

    auto hidden = service->captureImage(ContentFilter::display(d, {*c.currentProcessApplication}), fullSize(d));
    ASSERT_TRUE(hidden.ok());
    EXPECT_TRUE(showsWindow(*hidden, other, 1900, 100));
    // Steps of 7 pixels sample the whole 200 by 150 area of our window; the ASSERT stops at the
    // first magenta pixel instead of reporting hundreds.
    for (int y = 120; y < 270; y += 7)
        for (int x = 1950; x < 2150; x += 7) ASSERT_FALSE(same(pixelAt(*hidden, x, y), {255, 0, 255})) << x << "," << y;

    // A window of another application stacked over ours stays in the picture.
    X11TestWindow above(
        {.x = 2100, .y = 220, .width = 100, .height = 100, .windowClass = "Overlay", .quadrants = false, .colour = 0x00ffff});
    auto again = service->captureImage(ContentFilter::display(d, {*c.currentProcessApplication}), fullSize(d));
    ASSERT_TRUE(again.ok());
    // (2120, 240) lies in both our window and the one above it, so leaving ours out must not cut a
    // hole in the other.
    EXPECT_TRUE(same(pixelAt(*again, 2120, 240), {0, 255, 255}));
    // Under our window alone, the picture has to show what is beneath it: screen (1960, 130) less
    // the other window's corner (1900, 100) is its pixel (60, 30).
    EXPECT_TRUE(same(pixelAt(*again, 1960, 130), other.colourAt(60, 30)));
}

// With no desktop picture published (a plain colour set with xsetroot, as on a bare window
// manager without a compositing manager), what lies beneath our own windows is the root's own
// colour, never black; the windows of other applications still show over it.
TEST_F(X11ScreenCaptureTest, BeneathOwnWindowsTheRootShowsItsOwnColour) {
    if (std::system("command -v xsetroot >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xsetroot";
    // The root colour is shared by whatever uses this display, so it is put back however the test
    // ends.
    const auto restore = qScopeGuard([] { (void)!std::system("xsetroot -def"); });
    X11TestWindow other({.x = 1600, .y = 1100, .width = 200, .height = 200});
    // Covers the other window completely, leaving bare root around it. The order of creation sets
    // the stacking: other below, ours between, above on top.
    X11TestWindow ours({.x = 1550,
                        .y = 1050,
                        .width = 400,
                        .height = 300,
                        .windowClass = "BrimvoStudio",
                        .processID = int(getpid()),
                        .quadrants = false,
                        .colour = 0xff00ff});
    X11TestWindow above(
        {.x = 1850, .y = 1250, .width = 60, .height = 60, .windowClass = "Overlay", .quadrants = false, .colour = 0x00ffff});
    ShareableContent c = content();
    ASSERT_TRUE(c.currentProcessApplication);
    const ShareableDisplay d = *c.display(c.mainDisplayID);
    struct Case {
        const char* colour;
        Rgb rgb;
    };
    // Two colours, so that a fixed fallback fill could not pass for the root's own colour.
    for (const Case& k : {Case{"#202124", {0x20, 0x21, 0x24}}, Case{"#3a6ea5", {0x3a, 0x6e, 0xa5}}}) {
        SCOPED_TRACE(k.colour);
        // The quotes keep the shell from taking the # as the start of a comment.
        ASSERT_EQ(std::system((std::string("xsetroot -solid '") + k.colour + "'").c_str()), 0);
        // A whole picture and an area of it (as an area take reads), excluding our windows.
        for (const std::optional<Rect>& area : {std::optional<Rect>(), std::optional<Rect>(Rect{1500, 1000, 500, 400})}) {
            ScreenStreamConfiguration config = fullSize(d);
            if (area) {
                config.sourceRect = *area;
                config.width = int(area->width());
                config.height = int(area->height());
            }
            // Screen coordinates less the area's corner give picture coordinates: with the corner
            // at (1500, 1000), screen (1560, 1060) is read at (60, 60). For the whole picture the
            // offset is 0.
            const int ox = area ? int(area->x()) : 0, oy = area ? int(area->y()) : 0;
            auto picture = service->captureImage(ContentFilter::display(d, {*c.currentProcessApplication}), config);
            ASSERT_TRUE(picture.ok());
            // Each point is inside our window but outside both others; the third lies in the gap
            // between the other window's right edge at 1800 and the overlay's left edge at 1850.
            for (const auto& [x, y] : {std::pair{1560, 1060}, std::pair{1940, 1340}, std::pair{1820, 1200}})
                EXPECT_TRUE(same(pixelAt(*picture, x - ox, y - oy), k.rgb))
                    << x << "," << y << " reads " << pixelAt(*picture, x - ox, y - oy).r << ","
                    << pixelAt(*picture, x - ox, y - oy).g << "," << pixelAt(*picture, x - ox, y - oy).b;
            EXPECT_TRUE(showsWindow(*picture, other, 1600 - ox, 1100 - oy));
            EXPECT_TRUE(same(pixelAt(*picture, 1870 - ox, 1270 - oy), {0, 255, 255}));
        }
    }
}

// Under a compositing manager that is shown no desktop picture (a plain colour set with xsetroot
// is no picture it shows), the screen shows the root as the compositor fills it: beneath our own
// windows the picture shows that too, never black. On an X server of its own, as the compositor
// draws all of a display.
TEST_F(X11ScreenCaptureTest, UnderACompositingManagerBeneathOwnWindowsIsTheDesktopItShows) {
    if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xcompmgr (scripts/setup-deps.sh)";
    test::PrivateXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "no X server of the test's own";
    const QByteArray display = qgetenv("DISPLAY");
    // Declared after the server and before the compositor, so on leaving the compositor is stopped
    // first, then DISPLAY is restored, and the private server goes last.
    const auto restore = qScopeGuard([&] { qputenv("DISPLAY", display); });
    // Has to come before xsetroot and the compositor are started, as both inherit DISPLAY from
    // this process.
    qputenv("DISPLAY", server.display().toLatin1());
    ASSERT_EQ(std::system("xsetroot -solid '#3a6ea5'"), 0);
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted(test::scaled(10000)));
    const auto stop = qScopeGuard([&] {
        compositor.kill();
        compositor.waitForFinished(test::scaled(5000));
    });
    X11TestWindow other({.x = 200, .y = 20, .width = 100, .height = 100});
    X11TestWindow ours({.x = 20,
                        .y = 20,
                        .width = 160,
                        .height = 120,
                        .windowClass = "BrimvoStudio",
                        .processID = int(getpid()),
                        .quadrants = false,
                        .colour = 0xff00ff});
    // A new service is made here because the fixture's was obtained in SetUp, while DISPLAY still
    // named the shared server.
    auto screens = makeX11ScreenCaptureService();
    const auto c = screens->shareableContent(true, true);
    ASSERT_TRUE(c.ok() && c->currentProcessApplication && c->display(c->mainDisplayID));
    const ShareableDisplay d = *c->display(c->mainDisplayID);
    // The screen as the compositor shows it: our window over the desktop's fill, which lies
    // bare below the windows.
    Frame shown;
    // The compositor paints in its own time, so pictures are taken until (50, 50) shows our
    // magenta window and (100, 200), below all windows, is no longer black. The last picture taken
    // stays in shown.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            auto plain = screens->captureImage(ContentFilter::display(d), fullSize(d));
            if (plain.ok()) shown = *plain;
            return plain.ok() && same(pixelAt(shown, 50, 50), {255, 0, 255}) && pixelAt(shown, 100, 200).r > 16;
        },
        10000))
        << "the compositor's picture of the screen";
    // The expected colour is read from the screen rather than assumed to be the xsetroot one,
    // since the compositor chooses its own fill.
    const Rgb desktop = pixelAt(shown, 100, 200);
    auto hidden = screens->captureImage(ContentFilter::display(d, {*c->currentProcessApplication}), fullSize(d));
    ASSERT_TRUE(hidden.ok());
    // Three points inside our window, which spans x 20 to 180 and y 20 to 140 and overlaps no
    // other window.
    for (const auto& [x, y] : {std::pair{30, 30}, std::pair{100, 80}, std::pair{170, 130}})
        EXPECT_TRUE(same(pixelAt(*hidden, x, y), desktop))
            << x << "," << y << " reads " << pixelAt(*hidden, x, y).r << "," << pixelAt(*hidden, x, y).g << ","
            << pixelAt(*hidden, x, y).b << " where the desktop shows " << desktop.r << "," << desktop.g << "," << desktop.b;
    EXPECT_TRUE(showsWindow(*hidden, other, 200, 20));
}

// Runs a window of the same class in another process for as long as it lives.
class WindowInOtherProcess {
public:
    // Forks a child that maps the window and reports over one pipe, then blocks on a second pipe
    // until the parent closes its end. If a pipe or the fork fails, ready() stays false and there
    // is no child to wait for.
    explicit WindowInOtherProcess(X11TestWindow::Options o) {
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) return;
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            // The child must drop its copy of this write end, or its read below would never see
            // the end of the pipe and the parent would wait for it forever.
            close(done[1]);
            X11TestWindow window(std::move(o));
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(1);
            // Nothing is ever sent; the read returns 0 once the parent closes its end or dies.
            // _exit then leaves without running the exit handlers copied from the test process.
            while (read(done[0], &c, 1) > 0) {}
            _exit(0);
        }
        // With the parent's copy closed, a child that dies before reporting ends the read below
        // with 0 bytes instead of blocking it.
        close(ready[1]);
        close(done[0]);
        m_done = done[1];
        char c = 0;
        m_ready = m_child > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~WindowInOtherProcess() {
        // Closing the pipe is what tells the child to end, so it has to come before the wait.
        if (m_done >= 0) close(m_done);
        if (m_child > 0) waitpid(m_child, nullptr, 0);
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_child = -1;
    int m_done = -1;
    bool m_ready = false;
};

TEST_F(X11ScreenCaptureTest, ApplicationFilterShowsOnlyThatApplicationsWindows) {
    // Another process's window of the same class is another application. Made first, so that
    // in both processes it is the first test window.
    WindowInOtherProcess elsewhere(
        {.x = 1200, .y = 100, .width = 200, .height = 200, .windowClass = "Chosen", .quadrants = false, .colour = 0x00ff00});
    ASSERT_TRUE(elsewhere.ready());
    X11TestWindow app({.x = 100, .y = 100, .width = 400, .height = 300, .windowClass = "Chosen"});
    X11TestWindow otherApp(
        {.x = 900, .y = 100, .width = 200, .height = 200, .windowClass = "NotChosen", .quadrants = false, .colour = 0xffff00});
    ShareableContent c = content();
    const ShareableWindow* w = c.window(app.id());
    ASSERT_TRUE(w && w->owningApplication);
    const ShareableDisplay d = *c.display(c.mainDisplayID);
    auto frame = service->captureImage(ContentFilter::displayIncluding(d, {*w->owningApplication}), fullSize(d));
    ASSERT_TRUE(frame.ok());
    EXPECT_TRUE(showsWindow(*frame, app, 100, 100));
    // Inside the window of the unchosen class, and on the next line inside the other process's
    // window of the same class: both read black, so the class alone does not make an application.
    EXPECT_TRUE(same(pixelAt(*frame, 1000, 200), {0, 0, 0}));
    EXPECT_TRUE(same(pixelAt(*frame, 1300, 200), {0, 0, 0}));
}

TEST_F(X11ScreenCaptureTest, WindowStreamReportsItsContentAndStopsWhenTheWindowCloses) {
    auto window = std::make_unique<X11TestWindow>(X11TestWindow::Options{.x = 200, .y = 150, .width = 320, .height = 240});
    ShareableContent c = content();
    const ShareableWindow* w = c.window(window->id());
    ASSERT_NE(w, nullptr);
    ScreenStreamConfiguration config;
    config.width = 320;
    config.height = 240;
    config.minimumFrameInterval = {1, 30};
    config.showsCursor = false;
    // Declared before the stream, whose callbacks hold a reference to it, so it is destroyed after
    // the stream.
    Collector got;
    auto stream = service->makeStream(ContentFilter::window(*w), config, [&](const DeviceError& e) { got.onStop(e); });
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->addScreenOutput([&](const ScreenSample& s) { got.onFrame(s); }, "app.tessary.screen").ok());
    ASSERT_TRUE((*stream)->startCapture().ok());
    ASSERT_TRUE(got.waitFor([&] { return got.frames > 0; }));
    {
        // The block releases the lock before the next waitFor, which takes the same non-recursive
        // mutex and would otherwise deadlock.
        std::lock_guard g(got.lock);
        // The full label given to addScreenOutput has 18 characters, too long for a Linux thread
        // name; its last part is what the thread carries.
        EXPECT_EQ(got.frameThread, "screen");
        EXPECT_EQ(got.last.info.status, ScreenFrameStatus::complete);
        EXPECT_EQ(got.last.info.contentRect, Rect(0, 0, 320, 240));
        EXPECT_TRUE(showsWindow(got.last.frame, *window, 0, 0));
    }

    // The window grows: its picture is fitted into the frame and the rectangle says where.
    window->moveResize(200, 150, 640, 360);
    ASSERT_TRUE(got.waitFor([&] { return got.last.info.contentRect == Rect(0, 0, 640, 360); }));
    {
        std::lock_guard g(got.lock);
        // Fitting 640 by 360 into 320 by 240 is limited by the width, 320 / 640 = 0.5, so the
        // picture takes up 320 by 180 of the frame.
        EXPECT_DOUBLE_EQ(*got.last.info.contentScale, 0.5);
        // The quadrants keep their size: the red one is now the top-left quarter of a quarter.
        EXPECT_TRUE(same(pixelAt(got.last.frame, 40, 30), {255, 0, 0}));
        EXPECT_TRUE(same(pixelAt(got.last.frame, 120, 30), {0, 255, 0}));
        EXPECT_TRUE(same(pixelAt(got.last.frame, 300, 220), {0, 0, 0}));
    }

    window->close();
    ASSERT_TRUE(got.waitFor([&] { return got.stopped.has_value(); }));
    EXPECT_EQ(got.stopped->code, DeviceErrorCode::windowClosed);
    (*stream)->stopCapture();
}

TEST_F(X11ScreenCaptureTest, StreamFollowsConfigurationChangesAndStopsCleanly) {
    const ShareableDisplay d = mainDisplay();
    ScreenStreamConfiguration config = fullSize(d);
    config.width = 640;
    config.height = 360;
    config.minimumFrameInterval = {1, 60};
    Collector got;
    auto stream = service->makeStream(ContentFilter::display(d), config, [&](const DeviceError& e) { got.onStop(e); });
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->addScreenOutput([&](const ScreenSample& s) { got.onFrame(s); }, "app.tessary.screen").ok());
    // A stream takes one output; a second is refused and the first keeps delivering.
    EXPECT_FALSE((*stream)->addScreenOutput([](const ScreenSample&) {}, "again").ok());
    ASSERT_TRUE((*stream)->startCapture().ok());
    ASSERT_TRUE(got.waitFor([&] { return got.frames > 0; }));
    config.width = 2560;
    config.height = 1440;
    ASSERT_TRUE((*stream)->updateConfiguration(config).ok());
    // The new size shows up with a later frame, not when the update returns, so the test waits for
    // it.
    ASSERT_TRUE(got.waitFor([&] { return got.last.frame.width() == 2560; }));
    config.width = 0;
    // A zero width is turned down with an error.
    EXPECT_EQ((*stream)->updateConfiguration(config).error().code, DeviceErrorCode::invalidConfiguration);
    (*stream)->stopCapture();
    const int frames = got.frames;
    // 100 ms is about six frame intervals at 1/60 s, enough for a stream that was still running to
    // raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(got.frames, frames);
    // The stop callback reports a stream that ended by itself; a stop that was asked for leaves it
    // unset.
    EXPECT_FALSE(got.stopped);
    (*stream)->stopCapture();
}

TEST_F(X11ScreenCaptureTest, WindowThatIsGoneCannotBeStreamed) {
    X11TestWindow window({});
    ShareableContent c = content();
    // Copied out of the listing while the window still exists, so the filter describes a real
    // window that has since closed.
    const ShareableWindow w = *c.window(window.id());
    window.close();
    // Making the stream and adding an output both succeed for a closed window; the failure first
    // appears when capture starts.
    auto stream = service->makeStream(ContentFilter::window(w), {}, nullptr);
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->addScreenOutput([](const ScreenSample&) {}, "app.tessary.screen").ok());
    auto started = (*stream)->startCapture();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().code, DeviceErrorCode::windowClosed);
    EXPECT_EQ(started.error().message(), "The captured window closed.");
}

}  // namespace
}  // namespace tessary
