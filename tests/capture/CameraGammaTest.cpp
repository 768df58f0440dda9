#include "capture/CameraGamma.h"

#include "platform/image/FramePool.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(CameraGamma, BrightensMidtonesAndKeepsTheEnds) {
    Frame f = Frame::allocate(4, 1);
    const std::uint8_t values[4] = {0, 64, 128, 255};
    for (int x = 0; x < 4; ++x) {
        std::uint8_t* p = f.pixel(x, 0);
        p[0] = p[1] = p[2] = values[x];
        p[3] = 255;
    }
    auto pool = FramePool::create("test");
    Frame g = CameraGamma::applied(f, *pool);
    ASSERT_FALSE(g.sharesMemoryWith(f));
    EXPECT_EQ(g.pixel(0, 0)[0], 0);
    EXPECT_EQ(g.pixel(3, 0)[1], 255);
    // 128 is 0.216 in linear light; 0.216^0.817 = 0.286, which encodes to about 146.
    EXPECT_NEAR(g.pixel(2, 0)[2], 146, 1);
    EXPECT_GT(g.pixel(1, 0)[0], 64);
    EXPECT_EQ(g.pixel(1, 0)[3], 255);
}

} // namespace
} // namespace tessary
