#include "platform/image/YuvConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tessary;

namespace {

constexpr std::uint8_t guard = 0xa5;

enum class Layout { planar, interleaved };

// A converted picture in planes padded like FFmpeg's: bytes past each row's end and past each
// plane's last row are guards that the conversion must leave alone.
struct Planes {
    int width, height, chromaWidth, chromaHeight;
    Layout layout;
    int yStride, cStride;
    std::vector<std::uint8_t> y, cb, cr;

    Planes(int w, int h, Layout l)
        : width(w),
          height(h),
          chromaWidth((w + 1) / 2),
          chromaHeight((h + 1) / 2),
          layout(l),
          yStride(w + 37),
          cStride((l == Layout::interleaved ? 2 : 1) * chromaWidth + 37),
          y(std::size_t(yStride) * h + 64, guard),
          cb(std::size_t(cStride) * chromaHeight + 64, guard),
          cr(cb.size(), guard) {}

    void convert(const Frame& src) {
        if (layout == Layout::planar) image::bgraToYuv420p(src, y.data(), yStride, cb.data(), cStride, cr.data(), cStride);
        else image::bgraToNv12(src, y.data(), yStride, cb.data(), cStride);
    }
    int lumaAt(int x, int row) const { return y[std::size_t(row) * yStride + x]; }
    int cbAt(int x, int row) const {
        return layout == Layout::planar ? cb[std::size_t(row) * cStride + x] : cb[std::size_t(row) * cStride + 2 * x];
    }
    int crAt(int x, int row) const {
        return layout == Layout::planar ? cr[std::size_t(row) * cStride + x] : cb[std::size_t(row) * cStride + 2 * x + 1];
    }
    // Whether every byte outside the picture's samples still holds the guard.
    bool guardsIntact() const {
        auto intact = [](const std::vector<std::uint8_t>& plane, int stride, int used, int rows) {
            for (std::size_t i = 0; i < plane.size(); ++i) {
                const bool inside = int(i / std::size_t(stride)) < rows && int(i % std::size_t(stride)) < used;
                if (!inside && plane[i] != guard) return false;
            }
            return true;
        };
        const int chromaBytes = layout == Layout::interleaved ? 2 * chromaWidth : chromaWidth;
        return intact(y, yStride, width, height) && intact(cb, cStride, chromaBytes, chromaHeight) &&
               (layout == Layout::interleaved ? std::all_of(cr.begin(), cr.end(), [](auto v) { return v == guard; })
                                              : intact(cr, cStride, chromaWidth, chromaHeight));
    }
};

// The formula in double precision, straight from the BT.709 definition.
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
struct Yuv {
    double y, cb, cr;
};
Yuv exact(double b, double g, double r) {
    const double luma = kr * r + kg * g + kb * b;
    return {16 + 219.0 / 255 * luma, 128 + 224.0 / 255 * (b - luma) / (2 * (1 - kb)),
            128 + 224.0 / 255 * (r - luma) / (2 * (1 - kr))};
}

// A source frame whose rows are `padding` bytes longer than its pixels; the padding holds
// bytes that must not reach the result.
Frame paddedFrame(int w, int h, int padding) {
    const int stride = w * Frame::bytesPerPixel + padding;
    auto memory = std::make_shared<std::vector<std::uint8_t>>(std::size_t(stride) * h, std::uint8_t(0xff));
    return Frame::wrap(memory->data(), w, h, stride, memory);
}

void fillNoise(const Frame& f, unsigned seed) {
    std::mt19937 random(seed);
    for (int row = 0; row < f.height(); ++row)
        for (int x = 0; x < f.width() * Frame::bytesPerPixel; ++x) f.row(row)[x] = std::uint8_t(random());
}

void fillColour(const Frame& f, int b, int g, int r) {
    for (int row = 0; row < f.height(); ++row)
        for (int x = 0; x < f.width(); ++x) {
            std::uint8_t* p = f.pixel(x, row);
            p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r), p[3] = 255;
        }
}

// The largest distance of any sample from the formula; chroma from the mean of its 2×2 block,
// edge pixels standing in for those past an odd width or height.
double worstError(const Frame& src, const Planes& p) {
    double worst = 0;
    for (int row = 0; row < src.height(); ++row)
        for (int x = 0; x < src.width(); ++x) {
            const std::uint8_t* px = src.pixel(x, row);
            worst = std::max(worst, std::abs(p.lumaAt(x, row) - exact(px[0], px[1], px[2]).y));
        }
    for (int row = 0; row < p.chromaHeight; ++row)
        for (int x = 0; x < p.chromaWidth; ++x) {
            double b = 0, g = 0, r = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint8_t* px = src.pixel(std::min(2 * x + dx, src.width() - 1),
                                                       std::min(2 * row + dy, src.height() - 1));
                    b += px[0] / 4.0, g += px[1] / 4.0, r += px[2] / 4.0;
                }
            const Yuv want = exact(b, g, r);
            worst = std::max({worst, std::abs(p.cbAt(x, row) - want.cb), std::abs(p.crAt(x, row) - want.cr)});
        }
    return worst;
}

const Layout layouts[] = {Layout::planar, Layout::interleaved};

std::string layoutName(Layout l) { return l == Layout::planar ? "planar" : "interleaved"; }

}  // namespace

// Noise, whose every 2×2 block differs, over shapes that meet each edge of the vector code:
// widths below, at and around its step, odd sizes, rows longer than their pixels, a view that
// starts at an odd pixel of a larger frame.
TEST(YuvConversion, NoiseIsWithinOneLevelOfTheFormula) {
    struct Case {
        const char* name;
        int width, height, padding;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 0},
        {"one block", 2, 2, 0},
        {"narrower than a vector step", 7, 5, 0},
        {"one vector step", 16, 4, 0},
        {"a step and one odd column", 17, 3, 0},
        {"a pixel short of two steps", 31, 6, 0},
        {"two steps and one", 33, 7, 0},
        {"several steps, a tail and odd height", 101, 9, 0},
        {"row padding", 48, 6, 12},
        {"odd sizes with row padding", 53, 11, 20},
        {"tall and thin", 3, 41, 4},
        {"a whole recording row", 1080, 4, 0},
    };
    for (const Case& c : cases)
        for (Layout layout : layouts) {
            SCOPED_TRACE(c.name + std::string(", ") + layoutName(layout));
            const Frame src = paddedFrame(c.width, c.height, c.padding);
            fillNoise(src, unsigned(c.width * 131 + c.height));
            Planes planes(c.width, c.height, layout);
            planes.convert(src);
            EXPECT_LE(worstError(src, planes), 1.0);
            EXPECT_TRUE(planes.guardsIntact());
        }

    // A view into a larger frame: unaligned start, stride far beyond its width.
    const Frame big = paddedFrame(64, 12, 0);
    fillNoise(big, 3);
    const Frame view = big.view(Rect{3, 1, 37, 9});
    ASSERT_EQ(view.width(), 37);
    for (Layout layout : layouts) {
        SCOPED_TRACE("view, " + layoutName(layout));
        Planes planes(view.width(), view.height(), layout);
        planes.convert(view);
        EXPECT_LE(worstError(view, planes), 1.0);
        EXPECT_TRUE(planes.guardsIntact());
    }
}

// Known video-range values, exactly, in both the vector code and the tail after it (width 37).
TEST(YuvConversion, PureColoursGiveTheirVideoRangeValues) {
    struct Case {
        const char* name;
        int b, g, r;
        int y, cb, cr;
    };
    const Case cases[] = {
        {"black", 0, 0, 0, 16, 128, 128},
        {"white", 255, 255, 255, 235, 128, 128},
        {"mid grey", 128, 128, 128, 126, 128, 128},
        {"dark grey", 1, 1, 1, 17, 128, 128},
        {"light grey", 254, 254, 254, 234, 128, 128},
        {"red", 0, 0, 255, 63, 102, 240},
        {"green", 0, 255, 0, 173, 42, 26},
        {"blue", 255, 0, 0, 32, 240, 118},
        {"yellow", 0, 255, 255, 219, 16, 138},
        {"cyan", 255, 255, 0, 188, 154, 16},
        {"magenta", 255, 0, 255, 78, 214, 230},
    };
    for (const Case& c : cases)
        for (Layout layout : layouts) {
            SCOPED_TRACE(c.name + std::string(", ") + layoutName(layout));
            const Frame src = Frame::allocate(37, 5);
            fillColour(src, c.b, c.g, c.r);
            Planes planes(37, 5, layout);
            planes.convert(src);
            const Yuv want = exact(c.b, c.g, c.r);
            EXPECT_NEAR(want.y, c.y, 0.5) << "the table agrees with the formula";
            EXPECT_NEAR(want.cb, c.cb, 0.5);
            EXPECT_NEAR(want.cr, c.cr, 0.5);
            for (int row = 0; row < 5; ++row)
                for (int x = 0; x < 37; ++x) ASSERT_EQ(planes.lumaAt(x, row), c.y) << x << "," << row;
            for (int row = 0; row < 3; ++row)
                for (int x = 0; x < 19; ++x) {
                    ASSERT_EQ(planes.cbAt(x, row), c.cb) << x << "," << row;
                    ASSERT_EQ(planes.crAt(x, row), c.cr) << x << "," << row;
                }
        }
}
