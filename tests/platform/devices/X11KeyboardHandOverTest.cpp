// A watched window says it wants focus (an ordinary window's type) only while the pointer is
// over it, and is its own kind of window again when the pointer leaves or it stops being
// watched; a press beside every watched window is reported, a press on one is not.
#include "platform/devices/X11KeyboardHandOver.h"

#include "X11TestWindow.h"
#include "support/EventWait.h"

#include <QSignalSpy>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tessary {
namespace {

class X11KeyboardHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        windowType = atom("_NET_WM_WINDOW_TYPE");
    }
    void TearDown() override {
        if (c) xcb_disconnect(c);
    }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                                                           nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    // The window's types as the X server holds them.
    std::vector<xcb_atom_t> typesOf(xcb_window_t window) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, windowType, XCB_ATOM_ATOM, 0, 32), nullptr);
        std::vector<xcb_atom_t> out;
        if (r && r->format == 32) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            out.assign(a, a + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
    void pointerTo(int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
        xcb_flush(c);
    }
    void click() {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t windowType = 0;
};

TEST_F(X11KeyboardHandOverTest, AWindowWantsFocusOnlyUnderThePointerAndAPressBesideItIsReported) {
    auto handOver = X11KeyboardHandOver::open();
    ASSERT_TRUE(handOver);
    QSignalSpy elsewhere(handOver.get(), &X11KeyboardHandOver::pressedElsewhere);
    test::X11TestWindow panel({.x = 300, .y = 200, .width = 120, .height = 60, .quadrants = false});
    // Its toolkit's types: a utility window, with a fallback after it.
    const std::vector<xcb_atom_t> own{atom("_NET_WM_WINDOW_TYPE_UTILITY"), atom("_NET_WM_WINDOW_TYPE_NORMAL")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel.id(), windowType, XCB_ATOM_ATOM, 32, std::uint32_t(own.size()),
                        own.data());
    panel.sync();
    const std::vector<xcb_atom_t> wanting{atom("_NET_WM_WINDOW_TYPE_NORMAL")};

    pointerTo(10, 10);
    handOver->watch(panel.id());
    test::runEventsFor(300);
    EXPECT_EQ(typesOf(panel.id()), own) << "shown away from the pointer";

    pointerTo(350, 220);
    EXPECT_TRUE(test::waitUntil([&] { return typesOf(panel.id()) == wanting; }, 10000)) << "under the pointer";
    click();
    test::runEventsFor(300);
    EXPECT_EQ(elsewhere.count(), 0) << "a press on the watched window";

    pointerTo(700, 500);
    EXPECT_TRUE(test::waitUntil([&] { return typesOf(panel.id()) == own; }, 10000)) << "the pointer gone";
    click();
    EXPECT_TRUE(test::waitUntil([&] { return elsewhere.count() == 1; }, 10000)) << "a press beside it";

    // Watched from under the pointer, and then no longer.
    handOver->forget(panel.id());
    pointerTo(350, 220);
    test::runEventsFor(300);
    EXPECT_EQ(typesOf(panel.id()), own) << "a window no longer watched";
    handOver->watch(panel.id());
    EXPECT_TRUE(test::waitUntil([&] { return typesOf(panel.id()) == wanting; }, 10000)) << "watched under the pointer";
    handOver->forget(panel.id());
    EXPECT_TRUE(test::waitUntil([&] { return typesOf(panel.id()) == own; }, 10000)) << "forgotten under the pointer";
}

}  // namespace
}  // namespace tessary
