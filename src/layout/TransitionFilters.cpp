// The filter kinds of the transition renderer: glitch, flash, blur, fade, slices, pixels, twirl,
// stretch and kaleidoscope, and the dark backdrop they share with the turning kinds. Each works
// on the renderer's scratch pictures and maps, which keep their memory from frame to frame.
#include "layout/TransitionRenderer.h"

#include "layout/PackedPixel.h"
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace tessary {
namespace {

cv::Mat mat(const Frame& f) { return frameMat(f); }

double smoothstep(double w) { return w * w * (3 - 2 * w); }

// A table that draws a flat colour of alpha `a` over premultiplied pixels, byte by byte:
// d' = s + d × (1 - a), with s the colour premultiplied, rounded once. One lookup per byte.
void overColorTable(cv::Mat& table, Color c) {
    table.create(1, 256, CV_8UC4);
    const double a = std::clamp(c.a, 0.0, 1.0);
    const double premultiplied[4] = {c.b * a * 255, c.g * a * 255, c.r * a * 255, a * 255};
    auto* entry = table.ptr<cv::Vec4b>(0);
    for (int d = 0; d < 256; ++d)
        for (int ch = 0; ch < 4; ++ch) entry[d][ch] = cv::saturate_cast<std::uint8_t>(premultiplied[ch] + d * (1 - a));
}

// sRGB component (0...1) to linear light and back.
double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double toSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

}  // namespace

void TransitionRenderer::dimmed(const Frame& src, const Frame& dst, double k) {
    // 22 % of the colour, alpha kept (premultiplied components scale alike).
    gaussian(src, dst, 50 * k, 0.22f);
}

void TransitionRenderer::shiftedHorizontally(const cv::Mat& src, const cv::Mat& dst, double dx) {
    // Moved right by dx with the edge columns repeated: the whole pixels by where each pixel is
    // read from, the fraction by mixing two neighbouring columns,
    // dst(x) = (1 - f) × src(x - whole) + f × src(x - whole - 1),
    // row by row in place of a padded copy (OpenCV's border copy and weighted sum allocate
    // scratch on every call at the glitch's widest shifts).
    if (!std::isfinite(dx)) dx = 0;
    dx = std::clamp(dx, -double(src.cols), double(src.cols));
    const int whole = int(std::floor(dx));
    const auto w = std::uint32_t(std::lround((dx - whole) * 256));
    const int cols = src.cols, last = cols - 1;
    // Columns [lo, hi) read both neighbours inside the row; the others clamp.
    const int lo = std::clamp(whole + 1, 0, cols), hi = std::clamp(cols + whole, lo, cols);
    for (int y = 0; y < src.rows; ++y) {
        const std::uint8_t* s = src.ptr<std::uint8_t>(y);
        std::uint8_t* d = dst.data + std::size_t(y) * dst.step;  // the target is written, its header is not
        auto at = [s, last](int x) { return packed::loadPixel(s + 4 * std::clamp(x, 0, last)); };
        auto put = [d](int x, std::uint32_t v) { std::memcpy(d + 4 * x, &v, 4); };
        for (int x = 0; x < lo; ++x) put(x, packed::mixPixels(at(x - whole), at(x - whole - 1), w));
        for (int x = lo; x < hi; ++x) {
            const std::uint8_t* p = s + 4 * (x - whole - 1);
            put(x, packed::mixPixels(packed::loadPixel(p + 4), packed::loadPixel(p), w));
        }
        for (int x = hi; x < cols; ++x) put(x, packed::mixPixels(at(x - whole), at(x - whole - 1), w));
    }
}

void TransitionRenderer::glitched(const Frame& frame, double amount, double moment, double k) {
    const int W = frame.width(), H = frame.height();
    // The pattern changes 24 times a second and is the same for every render of one moment.
    double m = std::isfinite(moment) ? std::max(std::floor(24 * moment), 0.0) : 0.0;
    m = std::min(m, 9.0e18);
    std::uint64_t h = std::uint64_t(m) * 0x3812F520B524331DULL + 0x1C0D57F10C894254ULL;
    const double a = std::pow(amount, 0.8);
    const double l = k * (38 * draw01(h) + 10) * a;
    // Red from a copy shifted left, blue from one shifted right, green in place; the alpha is
    // the largest of the three (each copy keeps its alpha, and they meet by maximum).
    Frame& left = scratch(m_work, W, H);
    Frame& right = scratch(m_work2, W, H);
    shiftedHorizontally(mat(frame), mat(left), -l);
    shiftedHorizontally(mat(frame), mat(right), l);
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* r = left.row(y);
        const std::uint8_t* b = right.row(y);
        std::uint8_t* o = frame.row(y);  // green stays in place
        for (int x = 0; x < W; ++x, r += 4, b += 4, o += 4) {
            o[0] = b[0];
            o[2] = r[2];
            o[3] = std::max({r[3], o[3], b[3]});
        }
    }

    // Bands of the result torn sideways, each drawn over the result so far.
    const int bands = int(std::floor(6 * a + 3));
    for (int i = 0; i < bands; ++i) {
        const std::uint64_t h1 = step(h), h2 = step(h1), h3 = step(h2);
        const double bh = H * (0.1 * draw01(h1) + 0.02);
        const double bottomUp = draw01(h2) * (H - bh);  // the band's lower edge, from the bottom
        const double dx = k * a * (draw01(h3) - 0.5) * 2 * 220;
        h = h3;
        const int top = std::clamp(int(std::lround(H - bottomUp - bh)), 0, H);
        const int bottom = std::clamp(int(std::lround(H - bottomUp)), top, H);
        if (bottom <= top) continue;
        const cv::Mat band = mat(frame).rowRange(top, bottom);
        cv::Mat torn = mat(m_work).rowRange(0, bottom - top);
        shiftedHorizontally(band, torn, dx);
        image::composite(m_work.view(Rect(0, 0, W, bottom - top)), frame, {0, double(top)});
    }
}

void TransitionRenderer::flash(const Frame& frame, double u) {
    // Scaled about the centre (the exposure commutes with moving pixels), then exposed in
    // linear light by 3u stops, then washed with white.
    Frame& scaled = scratch(m_work, frame.width(), frame.height());
    scaledAboutCentre(frame, scaled, 1 + 0.1 * u * u);
    const double gain = std::exp2(3 * u);
    const double white = std::min(1.15 * std::pow(u, 1.8), 1.0);
    auto exposed = [gain](int v) { return std::clamp(toSrgb(std::min(toLinear(v / 255.0) * gain, 1.0)), 0.0, 1.0) * 255; };

    // An opaque picture (every edited frame is one) takes both steps in one lookup per byte:
    // its alpha, 255, maps to 255 through the same table.
    cv::Mat pixels = mat(scaled);
    cv::extractChannel(pixels, m_alpha, 3);
    double lowest = 0;
    cv::minMaxIdx(m_alpha, &lowest);
    if (lowest >= 255) {
        m_table1.create(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            m_table1.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(exposed(v) * (1 - white) + 255 * white);
        cv::Mat out = mat(frame);
        cv::LUT(pixels, m_table1, out);
        return;
    }
    ChannelCurves curves;
    for (int v = 0; v < 256; ++v)
        curves.r[std::size_t(v)] = curves.g[std::size_t(v)] = curves.b[std::size_t(v)] = std::uint8_t(std::lround(exposed(v)));
    image::applyCurves(scaled, frame, curves);
    overColorTable(m_table, Color{1, 1, 1, white});
    cv::Mat out = mat(frame);
    cv::LUT(out, m_table, out);
}

void TransitionRenderer::blurred(const Frame& frame, double u, double k) {
    Frame& blurry = scratch(m_work, frame.width(), frame.height());
    gaussian(frame, blurry, k * 60 * std::pow(u, 1.7));
    scaledAboutCentre(blurry, frame, 1 + 0.12 * u * u);
}

void TransitionRenderer::faded(const Frame& frame, double u) {
    overColorTable(m_table, Color{0, 0, 0, std::min(1.2 * u, 1.0)});
    cv::Mat out = mat(frame);
    cv::LUT(out, m_table, out);
}

void TransitionRenderer::sliced(const Frame& frame, double x, double k) {
    const int W = frame.width(), H = frame.height();
    const double u = 1 - std::abs(x);
    const Frame& src = source(frame);
    dimmed(src, frame, k);
    for (int i = 0; i < 10; ++i) {
        // Ten vertical slices with half a pixel of overlap, so no seam shows between them.
        const int x0 = int(std::floor(i * W / 10.0));
        const int x1 = std::min(W, int(std::ceil((i + 1) * W / 10.0 + 0.5)));
        if (x1 <= x0) continue;
        // The left slices move first, the rightmost last; at full strength all have left.
        const double f = std::clamp((u - 0.35 * i / 9) / 0.65, 0.0, 1.0);
        double v = i % 2 == 0 ? 1 : -1;
        if (x >= 0) v = -v;
        // Upwards on screen for a positive v.
        const double dy = -v * f * f * 1.04 * H;
        const int shift = int(std::lround(dy));
        const cv::Mat slice = mat(src).colRange(x0, x1);
        double radius = 0;
        if (f < 1 && std::abs(dy) > 4 * k) radius = std::min(std::abs(dy) / 2, 46 * f * k);
        const int r = int(std::lround(radius));
        if (r < 1) {
            const Frame part = src.view(Rect(x0, 0, x1 - x0, H));
            image::composite(part, frame, {double(x0), double(shift)});
            continue;
        }
        // The slice is finite: blurred along its motion, it fades out past its ends. It is
        // copied between r transparent rows above and below, inside buffers sized once for the
        // largest blur, and the box filter reads nothing outside that part.
        const int sw = x1 - x0;
        const int rMax = int(std::ceil(46 * k)) + 1;
        m_sliceIn.create(H + 2 * rMax, W / 10 + 2, CV_8UC4);
        m_sliceOut.create(H + 2 * rMax, W / 10 + 2, CV_8UC4);
        if (r > rMax || sw > m_sliceIn.cols) continue;
        cv::Mat in = m_sliceIn(cv::Rect(0, 0, sw, H + 2 * r));
        in.rowRange(0, r).setTo(cv::Scalar::all(0));
        in.rowRange(H + r, H + 2 * r).setTo(cv::Scalar::all(0));
        cv::Mat middle = in.rowRange(r, H + r);
        slice.copyTo(middle);
        cv::Mat out = m_sliceOut(cv::Rect(0, 0, sw, H + 2 * r));
        lineBlur(in, out, r, false, Edge::transparent);
        const Frame blurredSlice = Frame::wrap(out.data, sw, H + 2 * r, int(out.step), nullptr);
        image::composite(blurredSlice, frame, {double(x0), double(shift - r)});
    }
}

void TransitionRenderer::pixellated(const Frame& frame, double u, double k) {
    const double p = std::max(110 * k * u * u, 1.0);
    if (p <= 1.5) return;
    const int W = frame.width(), H = frame.height();
    const double cx = W / 2.0, cy = H / 2.0;
    // Squares of side p on a grid through the centre; each takes the colour at its middle
    // (clamped to the picture).
    auto sourceIndex = [p](int i, double centre, int size) {
        const double cell = std::floor((i + 0.5 - centre) / p);
        const double middle = centre + (cell + 0.5) * p;
        return std::clamp(int(std::floor(middle)), 0, size - 1);
    };
    m_columns.resize(std::size_t(W));
    m_rows.resize(std::size_t(H));
    for (int x = 0; x < W; ++x) m_columns[std::size_t(x)] = sourceIndex(x, cx, W);
    for (int y = 0; y < H; ++y) m_rows[std::size_t(y)] = sourceIndex(y, cy, H);
    const Frame& src = source(frame);
    for (int y = 0; y < H; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(src.row(m_rows[std::size_t(y)]));
        auto* to = reinterpret_cast<std::uint32_t*>(frame.row(y));
        for (int x = 0; x < W; ++x) to[x] = from[m_columns[std::size_t(x)]];
    }
}

void TransitionRenderer::prepareAngles(int width, int height) {
    if (m_angleWidth == width && m_angleHeight == height) return;
    cv::Mat offsetX(height, width, CV_32F), offsetY(height, width, CV_32F);
    const float cx = float(width) / 2, cy = float(height) / 2;
    for (int y = 0; y < height; ++y) {
        float* px = offsetX.ptr<float>(y);
        float* py = offsetY.ptr<float>(y);
        for (int x = 0; x < width; ++x) {
            px[x] = float(x) + 0.5f - cx;
            py[x] = float(y) + 0.5f - cy;
        }
    }
    cv::phase(offsetX, offsetY, m_angle);
    m_angleWidth = width;
    m_angleHeight = height;
}

void TransitionRenderer::twirled(const Frame& frame, double x, double k) {
    const int W = frame.width(), H = frame.height();
    const double u = 1 - std::abs(x);
    const double s = x < 0 ? -1 : 1;
    const double R = (0.75 * u + 0.35) * std::max(W, H);
    // Counter-clockwise on screen for a positive angle; y grows downward here.
    const double angle = -7 * s * u * u * u;
    const double zoom = 1 + 0.5 * u * u * u;
    // One remap draws the twirl already scaled about the centre: each frame pixel reads the
    // twirled picture at 1 / zoom of its distance, turned by the twirl's angle at that distance.
    // The turn depends on the distance alone, so its cosine and sine come from a table in steps
    // of 1/16 pixel (at most 0.05 pixel off at the strongest turn). The blur after the scaling
    // then has a sigma `zoom` times larger, which is the same picture as blurring before scaling.
    constexpr float kSteps = 16;
    const float inv = float(1 / zoom);
    const double farthest = std::hypot(W, H) / 2 / zoom + 2;
    const int entries = int(std::ceil(farthest * kSteps)) + 2;
    // Room for the longest table, unzoomed, which the twirl's first and last frames need.
    const auto longest = std::size_t(std::ceil((std::hypot(W, H) / 2 + 2) * kSteps)) + 2;
    m_turnCos.reserve(longest);
    m_turnSin.reserve(longest);
    m_turnCos.resize(std::size_t(entries));
    m_turnSin.resize(std::size_t(entries));
    for (int i = 0; i < entries; ++i) {
        const double r = i / double(kSteps);
        const double turn = angle * std::max(0.0, 1 - r / R);
        m_turnCos[std::size_t(i)] = float(std::cos(turn));
        m_turnSin[std::size_t(i)] = float(std::sin(turn));
    }
    const float cx = float(W) / 2 - 0.5f, cy = float(H) / 2 - 0.5f;
    const float* turnCos = m_turnCos.data();
    const float* turnSin = m_turnSin.data();
    auto rowMap = [W, cx, cy, inv, turnCos, turnSin](int y, float* xs, float* ys) {
        // Offsets from the frame's centre (at half a pixel past cx, cy).
        const float dy = float(y) - cy;
        for (int i = 0; i < W; ++i) {
            const float dx = float(i) - cx;
            const auto at = std::size_t(std::sqrt(dx * dx + dy * dy) * inv * kSteps + 0.5f);
            const float c = turnCos[at], sn = turnSin[at];
            xs[i] = cx + (dx * c - dy * sn) * inv;
            ys[i] = cy + (dx * sn + dy * c) * inv;
        }
    };
    Frame& twisted = scratch(m_work, W, H);
    remapped(frame, twisted, rowMap);
    gaussian(twisted, frame, 10 * k * u * u * zoom);
}

void TransitionRenderer::stretched(const Frame& frame, double u, double k) {
    const int W = frame.width(), H = frame.height();
    const double u3 = u * u * u;
    const double sx = 16 * u3 + 1;
    const double cx = W / 2.0;
    const cv::Matx33d map(sx, 0, cx * (1 - sx), 0, 1, 0, 0, 0, 1);
    if (u3 > 0.01) {
        Frame& wide = scratch(m_work, W, H);
        warped(frame, wide, map, false, true);
        lineBlur(mat(wide), mat(frame), 160 * k * u3, true, Edge::repeat);
        return;
    }
    warped(source(frame), frame, map, false, true);
}

void TransitionRenderer::kaleidoscope(const Frame& frame, double x) {
    const double u = 1 - std::abs(x);
    const double w = std::clamp(2 * (u - 0.15), 0.0, 1.0);
    const double toPlain = 1 - smoothstep(w);  // 1: the plain picture, 0: the full kaleidoscope
    if (toPlain >= 1) return;
    const int W = frame.width(), H = frame.height();
    prepareAngles(W, H);
    // Twelve mirrored wedges (six pairs) turned by 1.6x: every angle is folded into the first
    // wedge, reflecting every other one. Within a wedge the fold is one linear map of the offset
    // from the centre (a turn back by a multiple of two wedges, or a reflection), so each pixel
    // looks its wedge up among twelve matrices instead of taking a sine and a cosine.
    const double wedge = std::numbers::pi / 6;
    const double turn = -1.6 * x;
    std::array<cv::Matx22f, 12> folds;
    for (int j = 0; j < 12; ++j) {
        const int pair = j / 2;
        if (j % 2 == 0) {
            const double back = -2 * wedge * pair;
            folds[std::size_t(j)] = cv::Matx22f(float(std::cos(back)), float(-std::sin(back)), float(std::sin(back)),
                                                float(std::cos(back)));
        } else {
            const double mirror = 2 * (turn + wedge * (pair + 1));
            folds[std::size_t(j)] = cv::Matx22f(float(std::cos(mirror)), float(std::sin(mirror)), float(std::sin(mirror)),
                                                float(-std::cos(mirror)));
        }
    }
    const float perWedge = float(1 / wedge), start = float(turn);
    const float cx = float(W) / 2 - 0.5f, cy = float(H) / 2 - 0.5f;
    const cv::Mat& angles = m_angle;
    auto rowMap = [&angles, &folds, W, cx, cy, perWedge, start](int y, float* xs, float* ys) {
        const float* a = angles.ptr<float>(y);
        const float dy = float(y) - cy;
        for (int i = 0; i < W; ++i) {
            const float dx = float(i) - cx;
            int j = int(std::floor((a[i] - start) * perWedge)) % 12;
            if (j < 0) j += 12;
            const cv::Matx22f& m = folds[std::size_t(j)];
            xs[i] = cx + m(0, 0) * dx + m(0, 1) * dy;
            ys[i] = cy + m(1, 0) * dx + m(1, 1) * dy;
        }
    };
    Frame& mirrored = scratch(m_work, W, H);
    remapped(frame, mirrored, rowMap);
    if (toPlain <= 0) {
        image::copy(mirrored, frame);
        return;
    }
    image::crossDissolve(mirrored, frame, toPlain, frame);
}

}  // namespace tessary
