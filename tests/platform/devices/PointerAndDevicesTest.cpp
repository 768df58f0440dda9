/*
 * Checks the pointer reader against a real X server, and the device watcher and audio listing
 * against a real PulseAudio server; a test is skipped when the environment variable naming its
 * server is not set. The pointer tests move and click through an X connection of their own and
 * then compare what PointerState reports. The audio tests plug in a source for a while and look up
 * devices by name.
 */
#include "platform/devices/DeviceWatcher.h"
#include "platform/devices/PointerState.h"
#include "platform/devices/PulseAudio.h"
#include "support/TimeScale.h"

#include "platform/devices/X11TestWindow.h"
#include "support/PulseModule.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tessary {
namespace {

// Both the older X names and the CSS style ones are covered. An empty name or one without a kind
// of its own, such as "watch", falls back to the arrow.
TEST(PointerState, CursorNamesMapToKinds) {
    struct Case {
        const char* name;
        SystemCursorKind kind;
    } cases[] = {
        {"xterm", SystemCursorKind::iBeam},
        {"text", SystemCursorKind::iBeam},
        {"hand2", SystemCursorKind::pointingHand},
        {"pointer", SystemCursorKind::pointingHand},
        {"left_ptr", SystemCursorKind::arrow},
        {"default", SystemCursorKind::arrow},
        {"", SystemCursorKind::arrow},
        {"watch", SystemCursorKind::arrow},
    };
    for (const Case& c : cases) EXPECT_EQ(PointerState::kindForCursorName(c.name), c.kind) << c.name;
}

TEST(PointerState, ReadsPositionButtonAndCursorName) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    // A window of its own (bottom-left region) whose cursor is named "xterm".
    test::X11TestWindow window({.x = 100, .y = 1100, .width = 200, .height = 200, .quadrants = false});
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // XFixes expects a client to negotiate the version before its other requests, here the one
    // that names the cursor.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, cursor, font, font, 152, 153, 0, 0, 0, 0xffff, 0xffff, 0xffff);
    // The kind is found by the cursor's name, so the glyph alone would not do.
    xcb_xfixes_set_cursor_name(c, cursor, 5, "xterm");
    xcb_change_window_attributes(c, window.id(), XCB_CW_CURSOR, &cursor);
    // The point (150, 1150) lies inside the window, which spans 100 to 300 across and 1100 to 1300
    // down, so the window's cursor is the one in effect.
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 150, 1150);
    // Waiting for any reply makes sure the server has handled the earlier requests of this
    // connection. Without it, the reader's own connection could be served before the warp.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    auto pointer = PointerState::standard();
    auto reading = pointer->read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->location, (Point{150, 1150}));
    EXPECT_FALSE(reading->leftButtonDown);
    EXPECT_EQ(pointer->cursorKind(), SystemCursorKind::iBeam);

    // The press lasts until the matching release below; without that, the button would stay down
    // on the server for later tests.
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_TRUE(pointer->read()->leftButtonDown);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_FALSE(pointer->read()->leftButtonDown);
    xcb_free_cursor(c, cursor);
    xcb_close_font(c, font);
    xcb_disconnect(c);
}

// A reading asked for ahead is the pointer as it was when asked; one asked for too long ago
// is not used, nor is one asked for by another reader's connection.
TEST(PointerState, ReadsAskedAheadAreAsOldAsTheQuestionButNoOlderThanATenthOfASecond) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto warp = [&](int x, int y) {
        xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };
    // This reader has its own connection, apart from the shared one, so the test can tell whose
    // question was answered.
    auto pointer = PointerState::open();
    const auto shared = PointerState::standard();
    struct Case {
        int waitMs;
        bool asked;
        Point expected;
    };
    // Asked at (10, 20), read after the pointer went to (30, 40).
    for (const Case& k : {Case{0, true, {10, 20}}, Case{250, true, {30, 40}}, Case{0, false, {30, 40}}}) {
        SCOPED_TRACE(testing::Message() << "after " << k.waitMs << " ms, asked " << k.asked);
        warp(10, 20);
        if (k.asked) pointer->askAhead();
        // The question went out on the reader's own connection; the server may serve the test's
        // connection first, so give it a moment to answer before the pointer moves.
        QTest::qWait(15);
        warp(30, 40);
        QTest::qWait(k.waitMs);
        // The shared reader must see the present position, and its reading must not use up the
        // answer the other reader waits for.
        EXPECT_EQ(shared->read()->location, (Point{30, 40}));
        const auto reading = pointer->read();
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->location, k.expected);
        EXPECT_EQ(pointer->read()->location, (Point{30, 40}));  // the answer is used once
    }
    xcb_disconnect(c);
}

TEST(DeviceWatcher, NoticesAMicrophoneComingAndGoing) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs a PulseAudio server";
    DeviceWatcher watcher;
    QSignalSpy changed(&watcher, &DeviceWatcher::devicesChanged);
    QTest::qWait(200);  // the subscription connects
    // Drops signals that came from connecting, so that the wait below ends only on a later change.
    changed.clear();
    {
        test::PulseModule sine("module-sine-source source_name=tessary_plugged");
        ASSERT_TRUE(sine.loaded());
        ASSERT_TRUE(changed.wait(tessary::test::scaled(3000)));
        auto sources = pulse::inputSources();
        ASSERT_TRUE(sources.ok());
        EXPECT_TRUE(std::any_of(sources->begin(), sources->end(), [](const auto& s) { return s.name == "tessary_plugged"; }));
        // Cleared while the source is still loaded, so that only its removal at the end of the
        // block can satisfy the last check.
        changed.clear();
    }
    // The signal may already have come while the module was unloading, and wait() sees only new
    // ones, so the count is checked first.
    EXPECT_TRUE(changed.count() > 0 || changed.wait(tessary::test::scaled(3000)));
}

TEST(PulseAudio, ListsInputsWithoutMonitorsAndNamesTheDefaultMonitor) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs a PulseAudio server";
    auto monitor = pulse::defaultSinkMonitor();
    ASSERT_TRUE(monitor.ok());
    // The test relies on a server whose default sink is named tessary_null.
    EXPECT_EQ(*monitor, "tessary_null.monitor");
    auto info = pulse::source(*monitor);
    ASSERT_TRUE(info.ok());
    EXPECT_TRUE(info->isMonitor);
    auto sources = pulse::inputSources();
    ASSERT_TRUE(sources.ok());
    for (const auto& s : *sources) EXPECT_FALSE(s.isMonitor) << s.name;
    // A name the server does not know is reported as a disconnected device, both by the lookup and
    // when starting a capture from it.
    EXPECT_EQ(pulse::source("no-such-source").error().code, DeviceErrorCode::deviceDisconnected);
    AudioCapture::Options o;
    o.source = "no-such-source";
    EXPECT_EQ(AudioCapture::start(o, nullptr).error().code, DeviceErrorCode::deviceDisconnected);
}

}  // namespace
}  // namespace tessary
