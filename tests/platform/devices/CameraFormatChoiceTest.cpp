/*
 * Gives chooseCameraFormat lists of camera offers and checks which pixel format it picks for a
 * 1920x1080 picture. Each case is a row in a table, so a new rule needs only a new row. The rows
 * cover the ranking by frame rate, the order among formats at equal rates, and the offers that
 * must be ignored.
 */
#include "platform/devices/CameraFormatChoice.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

// What a camera offers at 1080p and what it should stream: the fullest frame rate, then the
// format cheapest to convert.
TEST(CameraFormatChoice, PrefersFullRateThenTheCheapestFormat) {
    const PixelDimensions hd{1920, 1080};
    struct Case {
        std::string what;
        std::vector<CameraFormatOffer> offers;
        // Empty when no offer may be chosen, because of its format or its size.
        std::optional<std::uint32_t> chosen;
    };
    // A rate of 0 stands for one the driver does not tell.
    const auto at = [&](std::uint32_t fourcc, double fps) { return CameraFormatOffer{fourcc, hd, fps}; };
    // Rates are not compared exactly: NV12 at 29.97 beats Motion-JPEG at 30, and NV12 at 60 beats
    // Motion-JPEG at 120, since both pairs count as equal and the format then decides.
    const Case cases[] = {
        {"raw runs slowly over USB: Motion-JPEG", {at(V4L2_PIX_FMT_YUYV, 5), at(V4L2_PIX_FMT_MJPEG, 30)}, V4L2_PIX_FMT_MJPEG},
        {"both at full rate: the raw one, no decoding",
         {at(V4L2_PIX_FMT_MJPEG, 30), at(V4L2_PIX_FMT_YUYV, 30)},
         V4L2_PIX_FMT_YUYV},
        {"NV12 alone is taken", {at(V4L2_PIX_FMT_NV12, 30)}, V4L2_PIX_FMT_NV12},
        {"YU12 alone is taken", {at(V4L2_PIX_FMT_YUV420, 30)}, V4L2_PIX_FMT_YUV420},
        {"RGB alone is taken", {at(V4L2_PIX_FMT_RGB24, 30)}, V4L2_PIX_FMT_RGB24},
        {"4:2:0 before packed 4:2:2 and RGB",
         {at(V4L2_PIX_FMT_RGB24, 30), at(V4L2_PIX_FMT_YUYV, 30), at(V4L2_PIX_FMT_NV12, 30), at(V4L2_PIX_FMT_YUV420, 30)},
         V4L2_PIX_FMT_YUV420},
        {"RGB before NV12", {at(V4L2_PIX_FMT_NV12, 30), at(V4L2_PIX_FMT_RGB24, 30)}, V4L2_PIX_FMT_RGB24},
        {"NV12 before YUYV", {at(V4L2_PIX_FMT_YUYV, 30), at(V4L2_PIX_FMT_NV12, 30)}, V4L2_PIX_FMT_NV12},
        {"29.97 and 30 are the same rate", {at(V4L2_PIX_FMT_MJPEG, 30), at(V4L2_PIX_FMT_NV12, 29.97)}, V4L2_PIX_FMT_NV12},
        {"above 60 a second counts as 60", {at(V4L2_PIX_FMT_MJPEG, 120), at(V4L2_PIX_FMT_NV12, 60)}, V4L2_PIX_FMT_NV12},
        {"a rate the driver does not tell loses to one it does",
         {at(V4L2_PIX_FMT_NV12, 0), at(V4L2_PIX_FMT_MJPEG, 30)},
         V4L2_PIX_FMT_MJPEG},
        {"unreadable formats are passed over", {at(V4L2_PIX_FMT_H264, 60), at(V4L2_PIX_FMT_YUYV, 10)}, V4L2_PIX_FMT_YUYV},
        {"nothing readable", {at(V4L2_PIX_FMT_H264, 30), at(V4L2_PIX_FMT_SGRBG8, 30)}, std::nullopt},
        {"another size only", {CameraFormatOffer{V4L2_PIX_FMT_NV12, {1280, 720}, 30}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = chooseCameraFormat(c.offers, hd);
        // Only the format code is compared; both sides are optionals, so "nothing chosen" is
        // checked like any other answer.
        EXPECT_EQ(chosen ? std::optional(chosen->fourcc) : std::nullopt, c.chosen) << c.what;
    }
}

}  // namespace
}  // namespace tessary
