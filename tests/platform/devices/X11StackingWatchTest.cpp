// Windows kept on top in the X server's order: whatever other window is mapped or raised
// afterwards, the kept ones lie above it, the last kept on top.
#include "platform/devices/X11StackingWatch.h"

#include "X11TestWindow.h"
#include "support/EventWait.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tessary {
namespace {

// The root's children, bottom to top.
std::vector<xcb_window_t> stacking() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    std::vector<xcb_window_t> out;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        out.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    xcb_disconnect(c);
    return out;
}

int place(const std::vector<xcb_window_t>& order, xcb_window_t w) {
    return int(std::find(order.begin(), order.end(), w) - order.begin());
}

TEST(X11StackingWatchTest, KeptWindowsRiseAgainAboveEveryWindowThatRisesOrComes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    auto watch = X11StackingWatch::open();
    ASSERT_TRUE(watch);
    test::X11TestWindow low({.x = 10, .y = 10, .width = 60, .height = 40, .quadrants = false});
    test::X11TestWindow high({.x = 20, .y = 20, .width = 60, .height = 40, .quadrants = false});
    low.sync();
    high.sync();
    watch->keepOnTop({low.id(), high.id()});
    const auto keptOnTop = [&] {
        const auto order = stacking();
        return place(order, low.id()) == int(order.size()) - 2 && place(order, high.id()) == int(order.size()) - 1;
    };
    ASSERT_TRUE(test::waitUntil(keptOnTop, 10000)) << "raised when kept";

    // Another window comes, then the kept ones are raised past it once more; so after it rises.
    test::X11TestWindow other({.x = 0, .y = 0, .width = 200, .height = 150, .quadrants = false});
    other.sync();
    EXPECT_TRUE(test::waitUntil(keptOnTop, 10000)) << "under a window mapped after them";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int before = watch->raises();
        other.raise();
        other.sync();
        EXPECT_TRUE(test::waitUntil([&] { return watch->raises() > before && keptOnTop(); }, 10000))
            << "under a window raised after them";
    }
}

}  // namespace
}  // namespace tessary
