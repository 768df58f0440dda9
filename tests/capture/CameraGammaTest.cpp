#include "capture/CameraGamma.h"

#include "capture/CameraPictureMaker.h"
#include "layout/CameraLook.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "support/PixelCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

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

// A small opaque picture with fine detail and edges, so the smoothing's blurs, thresholds and
// the colour steps all see varied values; odd sizes reach the halving's last row and column.
Frame detailedPicture(int width, int height) {
    Frame f = Frame::allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            p[0] = std::uint8_t((x * 37 + y * 11) % 256);
            p[1] = std::uint8_t(x < width / 2 ? 40 + (x * y) % 60 : 200 - (x + 3 * y) % 50);
            p[2] = std::uint8_t((x * x + y * 7) % 256);
            p[3] = 255;
        }
    return f;
}

using test::largestDifference;

// The camera picture applies the gamma inside the look's first pass: it must match the gamma
// as a pass of its own followed by the look, for every path the look's first step can take, on
// the whole picture and on a shown part of it, and in place.
TEST(CameraGamma, AppliedByTheLookMatchesAPassOfItsOwn) {
    CameraLook smoothColour;
    smoothColour.warmth = 0.3;
    smoothColour.contrast = 0.2;
    smoothColour.smoothing = 0.5;
    CameraLook smoothOnly;
    smoothOnly.smoothing = 1;
    CameraLook colourOnly;
    colourOnly.saturation = 0.6;
    colourOnly.brightness = -0.4;
    CameraLook mono;
    mono.mono = true;
    CameraLook sharpenAndVignette;
    sharpenAndVignette.sharpness = 0.8;
    sharpenAndVignette.vignette = 0.7;
    const std::pair<const char*, CameraLook> looks[] = {
        {"smoothing and colour", smoothColour},          {"smoothing", smoothOnly}, {"colour", colourOnly}, {"mono", mono},
        {"sharpening and vignette", sharpenAndVignette}, {"neutral", CameraLook()}};
    const Frame camera = detailedPicture(41, 27);
    const Rect parts[] = {camera.bounds(), Rect(5, 3, 30, 21)};
    auto pool = FramePool::create("test");
    for (const auto& [name, look] : looks) {
        for (const Rect& part : parts) {
            SCOPED_TRACE(name);
            const Rect region(-part.x(), -part.y(), camera.width(), camera.height());
            Frame separate = Frame::allocate(camera.width(), camera.height());
            const Frame separatePart = separate.view(part);
            CameraGamma::apply(camera.view(part), separatePart);
            look.apply(separatePart, separatePart, region);

            const CameraPictureMaker::Picture made = CameraPictureMaker::make(camera, look, part, *pool);
            ASSERT_EQ(made.made, part);
            EXPECT_LE(largestDifference(made.frame.view(part), separatePart), 1);

            Frame inPlace = Frame::allocate(part.width(), part.height());
            image::copy(camera.view(part), inPlace);
            look.apply(inPlace, inPlace, region, &CameraGamma::table());
            EXPECT_LE(largestDifference(inPlace, separatePart), 1);
        }
    }
}

}  // namespace
}  // namespace tessary
