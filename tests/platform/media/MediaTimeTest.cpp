/*
 * Checks that media times compare, add, subtract and convert by the duration they stand for,
 * whatever timescale each is held in, and that invalid times stay recognisable.
 */
#include "platform/media/MediaTime.h"

#include "platform/media/FrameGrabber.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/SoundOutput.h"
#include "platform/media/SoundReader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

TEST(MediaTime, ArithmeticAndOrderAcrossTimescales) {
    const MediaTime a{1, 30};        // one frame at 30 fps
    const MediaTime b{1600, 48000};  // 1/30 s in samples
    EXPECT_EQ(a, b);
    EXPECT_EQ((a + b).seconds(), 2.0 / 30);
    EXPECT_EQ((MediaTime{5, 1} - MediaTime{1, 30}), (MediaTime{149, 30}));
    // Both values are 1, so only the timescales order them: 1 ns against about 11,111 ns.
    EXPECT_LT((MediaTime{1, 1000000000}), (MediaTime{1, 90000}));
    EXPECT_LT(MediaTime::invalid(), MediaTime::zero());
    EXPECT_FALSE((a + MediaTime::invalid()).isValid());
    EXPECT_EQ(MediaTime::fromSeconds(1.0 / 3, 600).value, 200);
    EXPECT_EQ((MediaTime{-5, 10}).converted(4).value, -2);  // -0.5 s -> -2 ticks of 1/4 s
    EXPECT_FALSE(MediaTime::fromSeconds(std::numeric_limits<double>::infinity()).isValid());
    // Host-clock nanoseconds do not overflow after days; 1/30 s rounds to the nanosecond.
    const MediaTime host{3LL * 86400 * 1000000000, 1000000000};
    // Three days are 2.592e14 ns; cross-multiplying that by a timescale of 1e9 in the subtraction
    // would give about 2.6e23, past 64 bits.
    const MediaTime step = (host + MediaTime{1, 30}) - host;
    EXPECT_EQ(step.timescale, 1000000000);
    EXPECT_EQ(step.value, 33333333);
}
