#include "capture/PanelScaler.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tessary;

namespace {

// A picture with smooth ramps and sharp detail: stripes of every width, a ring, and an edge
// that shows a column or row placed one off.
Frame scalerPicture(int w, int h, std::uint8_t alpha = 255) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = f.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const double dx = x - w * 0.4, dy = y - h * 0.6;
            const bool ring = std::abs(std::hypot(dx, dy) - h * 0.25) < 3;
            const int stripe = ((x / (1 + y % 7)) & 1) ? 60 : 0;
            const int c[3] = {x * 255 / w, y * 255 / h, std::min(255, (ring ? 200 : 40) + stripe)};
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(c[k] * alpha / 255);
            p[3] = alpha;
        }
    }
    return f;
}

Frame solidFrame(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 255;
        }
    return f;
}

Frame flippedPicture(const Frame& f) {
    Frame out = Frame::allocate(f.width(), f.height());
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) std::memcpy(out.pixel(f.width() - 1 - x, y), f.pixel(x, y), 4);
    return out;
}

struct Difference {
    double mean = 0;
    int largest = 0;
};

Difference differenceOf(const Frame& a, const Frame& b) {
    Difference d;
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int largest = 0;
            for (int c = 0; c < 4; ++c) {
                const int e = std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
                total += e;
                largest = std::max(largest, e);
            }
            d.largest = std::max(d.largest, largest);
        }
    d.mean = double(total) / (double(a.width()) * a.height() * 4);
    return d;
}

int firstRowApart(const Frame& a, const Frame& b) {
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) != 0) return y;
    return -1;
}

// The raster engine's smooth scaled draw, in one piece, over what `dst` holds inside `clip`
// (whole pixels).
void smoothDraw(const Frame& picture, const Rect& from, const Frame& dst, const Rect& to, const Rect& clip, bool mirrored) {
    QImage target = dst.image();
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(QRect(int(clip.x()), int(clip.y()), int(clip.width()), int(clip.height())));
    if (mirrored) {
        p.translate(to.x() + to.maxX(), 0);
        p.scale(-1, 1);
    }
    const QImage source(picture.data(), picture.width(), picture.height(), picture.stride(),
                        QImage::Format_ARGB32_Premultiplied);
    p.drawImage(QRectF(to.x(), to.y(), to.width(), to.height()), source,
                QRectF(from.x(), from.y(), from.width(), from.height()));
}

struct ScaleCase {
    const char* name;
    Size picture;
    Rect from;  // picture pixels
    Rect to;    // destination pixels
    Rect clip;
};

// The draws a live canvas makes: a camera scaled up into its panel (past the panel's edges),
// a larger screen scaled down, fractional places, a crop, a clip that cuts rows and columns.
const ScaleCase kScaleCases[] = {
    {"camera up by 4/3", {320, 180}, {0, 0, 320, 180}, {-53.33, 0, 426.67, 240}, {0, 0, 270, 240}},
    {"screen down by 2/3", {640, 360}, {0, 0, 640, 360}, {-25, 0, 426.67, 240}, {0, 0, 270, 240}},
    {"fractional place and crop", {300, 200}, {20.5, 10.25, 250, 170}, {7.3, 4.6, 251.4, 229.8}, {0, 0, 270, 240}},
    {"clipped inside", {200, 150}, {0, 0, 200, 150}, {0, 0, 270, 240}, {33.5, 41.2, 150.7, 101.9}},
    {"nearly a half", {500, 400}, {0, 0, 500, 400}, {0, 0, 255, 204}, {0, 0, 270, 240}},
};

}  // namespace

// The scaler replaces the raster engine's smooth scaled draw on the live canvas: its pictures
// must match that draw (made in one piece: in bands, the engine clamps each band's samples to its
// own rows), mirrored or not, within half a level on average and 4 levels anywhere (the two
// round their weights differently). Edges are kept off pixel centres, where the two conventions
// differ by a row.
TEST(PanelScaler, MatchesTheSmoothScaledDrawWithinALevel) {
    for (const ScaleCase& c : kScaleCases)
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (mirrored ? ", mirrored" : ""));
            const Frame picture = scalerPicture(int(c.picture.width), int(c.picture.height));
            ASSERT_TRUE(PanelScaler::handles(picture.size(), c.to.width() / c.from.width(), c.to.height() / c.from.height()));
            const Frame expected = solidFrame(270, 240, 10, 20, 30), actual = solidFrame(270, 240, 10, 20, 30);
            const Rect clip = c.clip.intersection(expected.bounds()).integral();
            smoothDraw(picture, c.from, expected, c.to, clip, mirrored);
            PanelScaler scaler;
            scaler.draw(picture, c.from, actual, c.to, clip, mirrored);
            const Difference d = differenceOf(expected, actual);
            EXPECT_LT(d.mean, 0.5);
            EXPECT_LE(d.largest, 4);
        }
}

// A mirrored draw is the draw of the flipped picture, exactly; drawing in bands of rows (as the
// compositor does, to keep a band in the cache) gives the pixels of one draw; nothing outside the
// clip changes.
TEST(PanelScaler, MirrorAndBandsChangeNoPixel) {
    for (const ScaleCase& c : kScaleCases) {
        SCOPED_TRACE(c.name);
        const Frame picture = scalerPicture(int(c.picture.width), int(c.picture.height));
        const Rect clip = c.clip.intersection(Rect(0, 0, 270, 240));
        PanelScaler scaler;
        const Frame whole = solidFrame(270, 240, 10, 20, 30), mirrored = solidFrame(270, 240, 10, 20, 30);
        scaler.draw(picture, c.from, whole, c.to, clip);
        const Frame flippedCopy = flippedPicture(picture);
        const Rect flippedFrom(picture.width() - c.from.maxX(), c.from.y(), c.from.width(), c.from.height());
        scaler.draw(flippedCopy, flippedFrom, mirrored, c.to, clip, true);
        EXPECT_EQ(firstRowApart(whole, mirrored), -1) << "mirrored";

        for (const int band : {1, 7, 64}) {
            const Frame banded = solidFrame(270, 240, 10, 20, 30);
            for (int y = 0; y < 240; y += band)
                scaler.draw(picture, c.from, banded, c.to, clip.intersection(Rect(0, y, 270, band)));
            EXPECT_EQ(firstRowApart(whole, banded), -1) << "bands of " << band;
        }

        // Outside the clip (its pixel centres), the destination's colour stays.
        for (int y = 0; y < 240; y += 5)
            for (int x = 0; x < 270; x += 5) {
                if (clip.contains({x + 0.5, y + 0.5})) continue;
                const std::uint8_t* p = whole.pixel(x, y);
                ASSERT_TRUE(p[0] == 10 && p[1] == 20 && p[2] == 30) << "pixel " << x << "," << y << " outside the clip";
            }
    }
}

// A translucent picture goes over what the destination holds, as the smooth draw puts it.
TEST(PanelScaler, TranslucentPicturesGoOverTheDestination) {
    const Frame picture = scalerPicture(200, 120, 128);
    const Frame expected = solidFrame(270, 240, 200, 100, 10), actual = solidFrame(270, 240, 200, 100, 10);
    const Rect to(-20, 10.3, 300, 180);
    smoothDraw(picture, picture.bounds(), expected, to, expected.bounds(), true);
    PanelScaler scaler;
    scaler.draw(picture, picture.bounds(), actual, to, actual.bounds(), true);
    const Difference d = differenceOf(expected, actual);
    EXPECT_LT(d.mean, 0.5);
    EXPECT_LE(d.largest, 4);
    // Half the destination shows through: blue over the picture's own.
    const std::uint8_t* p = actual.pixel(135, 120);
    EXPECT_GT(p[0], 95);
    EXPECT_EQ(p[3], 255);

    // Drawn over a given pixel instead of what the destination holds: as over a destination
    // filled with it, and only the covered pixels are written.
    const std::uint8_t under[4] = {200, 100, 10, 255};
    const Rect clip(3.2, 0, 250.3, 200.6);
    const Frame overFill = solidFrame(270, 240, 200, 100, 10), overGiven = solidFrame(270, 240, 1, 2, 3);
    scaler.draw(picture, picture.bounds(), overFill, to, clip, true);
    scaler.draw(picture, picture.bounds(), overGiven, to, clip, true, under);
    const Rect covered = PanelScaler::coveredPixels(overGiven, to, clip);
    EXPECT_EQ(covered, Rect(3, 10, 250, 180));
    const std::uint8_t untouched[4] = {1, 2, 3, 255};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 270; ++x) {
            const bool inside = covered.contains({x + 0.5, y + 0.5});
            const std::uint8_t* e = inside ? overFill.pixel(x, y) : untouched;
            ASSERT_EQ(std::memcmp(overGiven.pixel(x, y), e, 4), 0) << "pixel " << x << "," << y;
        }
}

// Scales of a half and below skip pixels bilinearly: the scaler leaves those, and pictures of a
// single row or column, to the averaging draw.
TEST(PanelScaler, LeavesHalvingsAndSinglePixelPicturesAlone) {
    struct Case {
        Size picture;
        double sx, sy;
        bool handled;
    };
    for (const Case& c : {Case{{100, 100}, 0.51, 2, true}, Case{{100, 100}, 0.5, 1, false}, Case{{100, 100}, 1, 0.3, false},
                          Case{{1, 100}, 2, 2, false}, Case{{100, 1}, 2, 2, false}, Case{{2, 2}, 100, 100, true},
                          Case{{100, 100}, std::nan(""), 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " at " << c.sx << ", " << c.sy);
        EXPECT_EQ(PanelScaler::handles(c.picture, c.sx, c.sy), c.handled);
    }
    const Frame picture = scalerPicture(100, 100), dst = solidFrame(40, 40, 1, 2, 3);
    PanelScaler scaler;
    scaler.draw(picture, picture.bounds(), dst, dst.bounds(), dst.bounds());
    const std::uint8_t* p = dst.pixel(20, 20);
    EXPECT_TRUE(p[0] == 1 && p[1] == 2 && p[2] == 3) << "a draw at 0.4 was made";
}
