#include "platform/devices/CameraFrameConverter.h"

#include "platform/image/FramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tessary {
namespace {

struct Yuv {
    int y, u, v;
    int r, g, b;  // what it shows
};

// Video-range BT.601 values of a few colours.
constexpr Yuv colours[] = {
    {235, 128, 128, 255, 255, 255},
    {16, 128, 128, 0, 0, 0},
    {81, 90, 240, 255, 0, 0},
    {145, 54, 34, 0, 255, 0},
};

::testing::AssertionResult near(const Frame& f, int x, int y, const Yuv& c, int tolerance) {
    const std::uint8_t* p = f.pixel(x, y);
    if (std::abs(p[2] - c.r) > tolerance || std::abs(p[1] - c.g) > tolerance || std::abs(p[0] - c.b) > tolerance ||
        p[3] != 255)
        return ::testing::AssertionFailure() << "at " << x << "," << y << " got " << int(p[2]) << "/" << int(p[1]) << "/"
                                             << int(p[0]) << "/" << int(p[3]) << " want " << c.r << "/" << c.g << "/" << c.b;
    return ::testing::AssertionSuccess();
}

TEST(CameraFrameConverter, YuyvStripesBecomeTheirColours) {
    const int w = 64, h = 8;
    std::vector<std::uint8_t> yuyv(std::size_t(w) * h * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            const Yuv& c = colours[x / 16];
            std::uint8_t* p = &yuyv[(std::size_t(y) * w + std::size_t(x)) * 2];
            p[0] = std::uint8_t(c.y);
            p[1] = std::uint8_t(c.u);
            p[2] = std::uint8_t(c.y);
            p[3] = std::uint8_t(c.v);
        }
    auto pool = FramePool::create("test");
    CameraFrameConverter converter;
    auto frame = converter.convert(CameraFrameConverter::Format::yuyv, yuyv.data(), yuyv.size(), w, h, *pool);
    ASSERT_TRUE(frame.ok());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(*frame, i * 16 + 8, 4, colours[i], 6));

    auto shortPicture = converter.convert(CameraFrameConverter::Format::yuyv, yuyv.data(), yuyv.size() / 2, w, h, *pool);
    EXPECT_FALSE(shortPicture.ok());
}

// A Motion-JPEG picture made with FFmpeg's own encoder, as a camera would send it.
std::vector<std::uint8_t> jpegOf(int w, int h) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUVJ422P;
    c->time_base = {1, 30};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
    std::vector<std::uint8_t> out;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* f = av_frame_alloc();
        f->width = w;
        f->height = h;
        f->format = c->pix_fmt;
        f->quality = c->global_quality;
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = std::uint8_t(x < w / 2 ? 255 : 0);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w / 2; ++x) f->data[p][y * f->linesize[p] + x] = 128;
        AVPacket* pkt = av_packet_alloc();
        if (avcodec_send_frame(c, f) == 0 && avcodec_receive_packet(c, pkt) == 0) out.assign(pkt->data, pkt->data + pkt->size);
        av_packet_free(&pkt);
        av_frame_free(&f);
    }
    avcodec_free_context(&c);
    return out;
}

TEST(CameraFrameConverter, MotionJpegDecodesAtFullRange) {
    const std::vector<std::uint8_t> jpeg = jpegOf(64, 32);
    ASSERT_FALSE(jpeg.empty());
    auto pool = FramePool::create("test");
    CameraFrameConverter converter;
    for (int round = 0; round < 2; ++round) {  // the decoder is kept between pictures
        auto frame = converter.convert(CameraFrameConverter::Format::mjpeg, jpeg.data(), jpeg.size(), 64, 32, *pool);
        ASSERT_TRUE(frame.ok());
        EXPECT_TRUE(near(*frame, 8, 16, colours[0], 4));   // full-range white stays white
        EXPECT_TRUE(near(*frame, 56, 16, colours[1], 4));  // and black black
    }
    std::vector<std::uint8_t> damaged(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(converter.convert(CameraFrameConverter::Format::mjpeg, damaged.data(), damaged.size(), 64, 32, *pool).ok());
    EXPECT_FALSE(converter.convert(CameraFrameConverter::Format::mjpeg, jpeg.data(), jpeg.size(), 32, 32, *pool).ok());
}

} // namespace
} // namespace tessary
