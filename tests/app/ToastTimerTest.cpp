// The notice's 3 seconds on a manual clock: replacement, early clearing, identical notices.
#include "app/ToastTimer.h"

#include "studio/ManualScheduler.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Toast = StudioModel::Toast;

struct ToastTimeline : ::testing::Test {
    test::ManualScheduler clock;
    std::optional<Toast> shown;
    const double t0 = clock.now();
    std::vector<double> clearedAt;  // seconds after t0
    ToastTimer timer{clock, [this](const Uuid& id) {
                         // As the studio does: only the notice with that id is cleared.
                         if (shown && shown->id == id) {
                             shown.reset();
                             clearedAt.push_back(clock.now() - t0);
                             timer.shown(shown);
                         }
                     }};

    void store(std::optional<Toast> toast) {
        shown = std::move(toast);
        timer.shown(shown);
    }
};

TEST_F(ToastTimeline, ANoticeStaysThreeSecondsAndANewerOneGetsItsOwn) {
    store(Toast{Uuid::create(), "checkmark.circle.fill", "Exported a.mp4"});
    clock.advance(1);
    const Toast second{Uuid::create(), "trash", "Recording deleted"};
    store(second);
    clock.advance(2.5);  // 3.5 s after the first: the first's time would be up
    EXPECT_EQ(shown, second);
    EXPECT_TRUE(clearedAt.empty());
    clock.advance(0.6);
    EXPECT_FALSE(shown);
    ASSERT_EQ(clearedAt.size(), 1u);
    EXPECT_NEAR(clearedAt[0], 4.0, 0.01);
}

TEST_F(ToastTimeline, IdenticalNoticeKeepsItsTimeANewIdRestartsIt) {
    const Toast first{Uuid::create(), "arrow.down.circle.fill", "Brimvo Studio is up to date."};
    store(first);
    clock.advance(2);
    store(first);  // equal in every field: nothing changes
    clock.advance(1.01);
    EXPECT_FALSE(shown);
    EXPECT_NEAR(clearedAt.at(0), 3.0, 0.02);

    store(first);
    clock.advance(2);
    store(Toast{Uuid::create(), first.symbol, first.message});  // same words, new notice
    clock.advance(2);
    EXPECT_TRUE(shown);
    clock.advance(1.01);
    EXPECT_FALSE(shown);
}

TEST_F(ToastTimeline, ClearedEarlyTheOldWaitNeverClearsALaterNotice) {
    store(Toast{Uuid::create(), "trash", "Moved to the Trash"});
    clock.advance(1);
    store(std::nullopt);
    clock.advance(1);
    const Toast later{Uuid::create(), "trash", "Recording deleted"};
    store(later);
    clock.advance(2);  // the first notice's 3 s are over; the later one has 1 s left
    EXPECT_EQ(shown, later);
    clock.advance(1.01);
    EXPECT_FALSE(shown);
    EXPECT_EQ(clearedAt.size(), 1u);
}

}  // namespace
}  // namespace tessary
