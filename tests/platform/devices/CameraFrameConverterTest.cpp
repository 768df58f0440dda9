/*
 * Builds camera pictures in memory, has CameraFrameConverter turn them into frames, and compares
 * the pixels with the colours the pictures were made from. cameraDriverBuffer lays out the raw
 * formats and jpegOf encodes a Motion-JPEG picture. The tests that convert several pictures use
 * one converter for them, so state left from an earlier picture or format would show as wrong
 * colours. Input that does not fit the stated size must come back as an error.
 */
#include "platform/devices/CameraFrameConverter.h"

#include "platform/image/FramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {
namespace {

// One colour in both forms: y, u and v go into the test picture, while r, g and b are what the
// converted frame must show.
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
    // Frame pixels lie as blue, green, red, alpha, so p[2] is compared with red. The tolerance
    // covers the colours only; alpha must be exactly 255.
    const std::uint8_t* p = f.pixel(x, y);
    if (std::abs(p[2] - c.r) > tolerance || std::abs(p[1] - c.g) > tolerance || std::abs(p[0] - c.b) > tolerance || p[3] != 255)
        return ::testing::AssertionFailure() << "at " << x << "," << y << " got " << int(p[2]) << "/" << int(p[1]) << "/"
                                             << int(p[0]) << "/" << int(p[3]) << " want " << c.r << "/" << c.g << "/" << c.b;
    return ::testing::AssertionSuccess();
}

TEST(CameraFrameConverter, YuyvStripesBecomeTheirColours) {
    const int w = 64, h = 8;
    std::vector<std::uint8_t> yuyv(std::size_t(w) * h * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            // Four stripes of 16 pixels fill the width of 64, and x / 16 runs from 0 to 3. A wider
            // picture would index past the four colours.
            const Yuv& c = colours[x / 16];
            // Four bytes hold two pixels: each has its own luma, and the pair shares one u and one
            // v. That is why x moves in steps of 2.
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
    // Samples at x = 8, 24, 40 and 56, the middle of each stripe, well away from edges where
    // neighbouring chroma could mix.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(*frame, i * 16 + 8, 4, colours[i], 6));

    // Half the bytes with the same width and height must be refused.
    auto shortPicture = converter.convert(CameraFrameConverter::Format::yuyv, yuyv.data(), yuyv.size() / 2, w, h, *pool);
    EXPECT_FALSE(shortPicture.ok());
}

// Pictures as a camera's driver hands them over, in every raw format the converter reads: a
// sequence of frames of coloured blocks, each frame with the blocks moved on by one, its rows
// padded as drivers pad them and the planes of the 4:2:0 formats laid out one after the other
// in one buffer. The converted frames must show the blocks' colours within 6 levels (the
// rounding of BT.601 video range) everywhere but the two pixels next to a block's edge, where
// chroma is shared with the neighbour.
struct CameraRawFormat {
    CameraFrameConverter::Format format;
    const char* name;
    // A value of 1 also marks the formats with separate chroma planes, and values below 3 those
    // whose pixels share chroma; the code below relies on both.
    int bytesPerPixel;  // of the first plane
};

constexpr CameraRawFormat cameraRawFormats[] = {
    {CameraFrameConverter::Format::yuyv, "YUYV", 2},  {CameraFrameConverter::Format::uyvy, "UYVY", 2},
    {CameraFrameConverter::Format::nv12, "NV12", 1},  {CameraFrameConverter::Format::nv21, "NV21", 1},
    {CameraFrameConverter::Format::yu12, "YU12", 1},  {CameraFrameConverter::Format::yv12, "YV12", 1},
    {CameraFrameConverter::Format::rgb24, "RGB3", 3}, {CameraFrameConverter::Format::bgr24, "BGR3", 3},
    {CameraFrameConverter::Format::bgrx, "XR24", 4},
};

constexpr Yuv cameraBlockColours[] = {
    {235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0},   {81, 90, 240, 255, 0, 0},
    {145, 54, 34, 0, 255, 0},       {41, 240, 110, 0, 0, 255}, {126, 128, 128, 128, 128, 128},
};
// Even, so that the two or four pixels sharing a chroma sample lie in the same block.
constexpr int cameraBlockSize = 16;

// The index grows by 1 per block to the right, by 3 per block down and by 1 per frame, modulo 6,
// so touching blocks and successive frames differ in colour. For example, pixel (20, 17) of frame
// 2 gives 1 + 3 + 2 = 6, which wraps to 0, white.
const Yuv& cameraBlockAt(int x, int y, int frameIndex) {
    return cameraBlockColours[std::size_t(x / cameraBlockSize + 3 * (y / cameraBlockSize) + frameIndex) %
                              std::size(cameraBlockColours)];
}

// One driver buffer of `raw` holding frame `frameIndex`; `stride` is the first plane's bytes
// per line.
std::vector<std::uint8_t> cameraDriverBuffer(const CameraRawFormat& raw, int w, int h, int stride, int frameIndex) {
    using F = CameraFrameConverter::Format;
    const bool planar = raw.bytesPerPixel == 1;
    // Planar formats first get twice the luma size, more than they need; the surplus is cut off at
    // the end.
    std::vector<std::uint8_t> out(std::size_t(stride) * h * (planar ? 2 : 1), 0xEE);  // padding shows as junk
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = &out[std::size_t(y) * stride];
        for (int x = 0; x < w; ++x) {
            const Yuv& c = cameraBlockAt(x, y, frameIndex);
            std::uint8_t* p = row + x * raw.bytesPerPixel;
            switch (raw.format) {
            case F::yuyv:
                p[0] = std::uint8_t(c.y);
                // Even pixels carry u and odd ones v. Both come from the same colour, as a pair
                // never straddles a block edge.
                p[1] = std::uint8_t(x % 2 ? c.v : c.u);
                break;
            case F::uyvy:
                p[0] = std::uint8_t(x % 2 ? c.v : c.u);
                p[1] = std::uint8_t(c.y);
                break;
            case F::rgb24:
                p[0] = std::uint8_t(c.r);
                p[1] = std::uint8_t(c.g);
                p[2] = std::uint8_t(c.b);
                break;
            case F::bgr24:
                p[0] = std::uint8_t(c.b);
                p[1] = std::uint8_t(c.g);
                p[2] = std::uint8_t(c.r);
                break;
            case F::bgrx:
                p[0] = std::uint8_t(c.b);
                p[1] = std::uint8_t(c.g);
                p[2] = std::uint8_t(c.r);
                // The unused fourth byte is 0, yet the test wants alpha 255, so the converter has
                // to set it rather than copy it.
                p[3] = 0;
                break;
            // The planar formats write only luma here; their chroma follows in the second pass.
            default: p[0] = std::uint8_t(c.y); break;
            }
        }
    }
    if (!planar) return out;
    // Chroma starts after h whole strides, row padding included.
    std::uint8_t* chroma = &out[std::size_t(stride) * h];
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            // One chroma sample serves 2x2 pixels. Reading the colour at the top left one is
            // enough, because all four lie in one block.
            const Yuv& c = cameraBlockAt(x * 2, y * 2, frameIndex);
            switch (raw.format) {
            case F::nv12:
                // Interleaved chroma needs two bytes for every two pixels, so its rows keep the
                // full luma stride.
                chroma[y * stride + x * 2] = std::uint8_t(c.u);
                chroma[y * stride + x * 2 + 1] = std::uint8_t(c.v);
                break;
            case F::nv21:
                chroma[y * stride + x * 2] = std::uint8_t(c.v);
                chroma[y * stride + x * 2 + 1] = std::uint8_t(c.u);
                break;
            default: {
                // Three planes: the second (Cb for YU12, Cr for YV12), then the third.
                const int half = stride / 2;
                const bool cbFirst = raw.format == F::yu12;
                chroma[y * half + x] = std::uint8_t(cbFirst ? c.u : c.v);
                // The third plane begins after h / 2 rows of half the stride. With a stride of 128
                // and a height of 48 that is 64 * 24 = 1536 bytes into the chroma.
                chroma[std::size_t(half) * (h / 2) + std::size_t(y) * half + x] = std::uint8_t(cbFirst ? c.v : c.u);
            }
            }
        }
    // Trimmed to the exact size of luma plus chroma, so that a buffer one byte shorter really is
    // too short. A stride of 128 and 48 rows give 6144 + 3072 = 9216 bytes.
    out.resize(std::size_t(stride) * h * 3 / 2);
    return out;
}

TEST(CameraFrameConverter, EveryRawFormatShowsItsPictureFrameAfterFrame) {
    // Six by three blocks, so every row of blocks shows all six colours.
    const int w = 96, h = 48;
    auto pool = FramePool::create("test");
    CameraFrameConverter converter;  // one for all formats, as a camera restarted in another format keeps it
    for (const CameraRawFormat& raw : cameraRawFormats) {
        SCOPED_TRACE(raw.name);
        // The 32 bytes of padding make a converter that ignores the stride read junk and drift
        // sideways from row to row.
        const int stride = w * raw.bytesPerPixel + 32;
        // Every block changes colour from one frame to the next, so a picture left over from the
        // previous call would fail.
        for (int frameIndex = 0; frameIndex < 3; ++frameIndex) {
            const std::vector<std::uint8_t> buffer = cameraDriverBuffer(raw, w, h, stride, frameIndex);
            auto frame = converter.convert(raw.format, buffer.data(), buffer.size(), w, h, *pool, stride);
            ASSERT_TRUE(frame.ok());
            int worst = 0, wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int bx = x % cameraBlockSize, by = y % cameraBlockSize;
                    if (bx < 2 || bx >= cameraBlockSize - 2 || by < 2 || by >= cameraBlockSize - 2) continue;
                    const Yuv& c = cameraBlockAt(x, y, frameIndex);
                    const std::uint8_t* p = frame->pixel(x, y);
                    const int error = std::max({std::abs(p[2] - c.r), std::abs(p[1] - c.g), std::abs(p[0] - c.b)});
                    worst = std::max(worst, error);
                    if (error > 6 || p[3] != 255) ++wrong;
                }
            // Pixels are counted and reported once per frame, instead of one failure for each bad
            // pixel.
            EXPECT_EQ(wrong, 0) << "frame " << frameIndex << ": largest difference " << worst;
        }
        // A buffer cut short (a driver that filled less than a picture) is refused, never read past.
        const std::vector<std::uint8_t> buffer = cameraDriverBuffer(raw, w, h, stride, 0);
        // The missing byte is only padding of the last row, but the whole stride is still
        // required.
        EXPECT_FALSE(converter.convert(raw.format, buffer.data(), buffer.size() - 1, w, h, *pool, stride).ok());
        // A stride one byte shorter than a row of pixels is refused even though the buffer itself
        // is large enough.
        EXPECT_FALSE(converter.convert(raw.format, buffer.data(), buffer.size(), w, h, *pool, w * raw.bytesPerPixel - 1).ok());
        // Chroma shared by pixel pairs cannot cover an odd width: refused, not read past.
        if (raw.bytesPerPixel < 3) {
            EXPECT_FALSE(converter.convert(raw.format, buffer.data(), buffer.size(), w - 1, h, *pool, stride).ok());
        }
    }
}

TEST(CameraFrameConverter, KnowsTheFormatsByTheirV4l2Codes) {
    using F = CameraFrameConverter::Format;
    // An empty format marks codes that the converter does not read.
    const std::pair<std::uint32_t, std::optional<F>> cases[] = {
        {V4L2_PIX_FMT_MJPEG, F::mjpeg},      {V4L2_PIX_FMT_YUYV, F::yuyv},   {V4L2_PIX_FMT_NV12, F::nv12},
        {V4L2_PIX_FMT_YUV420, F::yu12},      {V4L2_PIX_FMT_YVU420, F::yv12}, {V4L2_PIX_FMT_RGB24, F::rgb24},
        {V4L2_PIX_FMT_BGR24, F::bgr24},      {V4L2_PIX_FMT_XBGR32, F::bgrx}, {V4L2_PIX_FMT_H264, std::nullopt},
        {V4L2_PIX_FMT_SGRBG8, std::nullopt},
    };
    for (const auto& [fourcc, format] : cases) EXPECT_EQ(CameraFrameConverter::formatOf(fourcc), format) << fourcc;
}

// A Motion-JPEG picture made with FFmpeg's own encoder, as a camera would send it.
std::vector<std::uint8_t> jpegOf(int w, int h) {
    // Encodes a picture whose left half is white and right half black. The result stays empty when
    // the encoder cannot be opened or gives no packet, which the caller must check.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUVJ422P;
    c->time_base = {1, 30};
    // Asks for a fixed quantiser scale of 2, given in FFmpeg's lambda units, to keep compression
    // errors small. The frame below carries the same value.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
    std::vector<std::uint8_t> out;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* f = av_frame_alloc();
        f->width = w;
        f->height = h;
        f->format = c->pix_fmt;
        f->quality = c->global_quality;
        // Size and format must be set before this call, which allocates the planes from them. Rows
        // may be padded, hence the indexing by linesize below.
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = std::uint8_t(x < w / 2 ? 255 : 0);
        // In 4:2:2 the chroma planes have half the width but the full height; 128 is neutral, so
        // the picture is grey only.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w / 2; ++x) f->data[p][y * f->linesize[p] + x] = 128;
        AVPacket* pkt = av_packet_alloc();
        if (avcodec_send_frame(c, f) == 0 && avcodec_receive_packet(c, pkt) == 0)
            out.assign(pkt->data, pkt->data + pkt->size);
        // The bytes were copied out above, because freeing the packet releases its data.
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
        // Only the r, g and b of the colour matter here. Both samples lie 24 pixels from the edge
        // at x = 32, clear of compression ripples.
        EXPECT_TRUE(near(*frame, 8, 16, colours[0], 4));   // full-range white stays white
        EXPECT_TRUE(near(*frame, 56, 16, colours[1], 4));  // and black black
    }
    // Twenty bytes end within the headers, before any picture data.
    std::vector<std::uint8_t> damaged(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(converter.convert(CameraFrameConverter::Format::mjpeg, damaged.data(), damaged.size(), 64, 32, *pool).ok());
    // An intact 64x32 picture announced as 32x32 is refused, not scaled or cropped.
    EXPECT_FALSE(converter.convert(CameraFrameConverter::Format::mjpeg, jpeg.data(), jpeg.size(), 32, 32, *pool).ok());
}

}  // namespace
}  // namespace tessary
