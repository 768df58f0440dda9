// The microphone level: mapping, rise, decay and what is announced.
#include "ManualScheduler.h"

#include "studio/LevelMeter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(LevelMeterTest, MapsDecibelsRisesAtOnceAndEmptiesAfterTwentySevenSilentTicks) {
    test::ManualScheduler clock;
    LevelMeter meter(clock);
    float db = -20;
    meter.setActive(true);  // without a reading: nothing
    EXPECT_FALSE(meter.isActive());
    meter.setReading([&] { return db; });
    meter.setActive(true);
    meter.setActive(true);
    QSignalSpy changes(&meter, &LevelMeter::levelChanged);
    clock.advance(LevelMeter::interval);
    EXPECT_NEAR(meter.level(), 35.0 / 55.0, 1e-6);  // 0.636
    clock.advance(LevelMeter::interval * 5);
    EXPECT_EQ(changes.count(), 1);  // a steady level announces nothing more

    db = 0;
    clock.advance(LevelMeter::interval);
    EXPECT_EQ(meter.level(), 1.0);
    db = -160;
    std::vector<double> levels;
    for (int i = 0; i < 27; ++i) {
        clock.advance(LevelMeter::interval);
        levels.push_back(meter.level());
    }
    EXPECT_NEAR(levels[0], 0.8, 1e-6);
    EXPECT_NEAR(levels[1], 0.64, 1e-6);
    EXPECT_GT(levels[25], 0.0);  // the smoothed value is still about 0.0030 here
    EXPECT_EQ(levels[26], 0.0);

    db = -27.5;
    clock.advance(LevelMeter::interval);
    EXPECT_NEAR(meter.level(), 0.5, 1e-6);
    meter.setActive(false);
    EXPECT_EQ(meter.level(), 0.0);
    const int announced = int(changes.count());
    clock.advance(1);
    EXPECT_EQ(changes.count(), announced);
}

}  // namespace
}  // namespace tessary
