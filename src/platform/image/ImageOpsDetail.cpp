#include "platform/image/ImageOpsDetail.h"

#include "platform/image/FrameMat.h"

#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessary::image::detail {

ScratchBuffer::~ScratchBuffer() { std::free(m_memory); }

Frame ScratchBuffer::frame(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int stride = alignedStride(width);
    const std::size_t need = std::size_t(stride) * height;
    if (need > m_capacity) {
        std::free(m_memory);
        m_capacity = 0;
        m_memory = static_cast<std::uint8_t*>(std::aligned_alloc(Frame::rowAlignment, need));
        if (!m_memory) return {};
        m_capacity = need;
    }
    return Frame::wrap(m_memory, width, height, stride, nullptr);
}

PainterCache::~PainterCache() {
    for (Target& t : m_targets)
        if (t.painter.isActive()) t.painter.end();
}

QPainter* PainterCache::painter(const Frame& dst) {
    const Key key{dst.data(), dst.width(), dst.height(), dst.stride()};
    ++m_clock;
    Target* oldest = &m_targets[0];
    for (Target& t : m_targets) {
        if (t.key == key && t.painter.isActive()) {
            t.used = m_clock;
            QPainter& p = t.painter;
            p.setClipping(false);
            p.resetTransform();
            p.setOpacity(1);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setRenderHints(p.renderHints(), false);
            return &p;
        }
        if (t.used < oldest->used) oldest = &t;
    }
    Target& t = *oldest;
    if (t.painter.isActive()) t.painter.end();
    t.image = dst.image();
    t.key = key;
    t.used = m_clock;
    if (!t.painter.begin(&t.image)) {
        t.key = {};
        return nullptr;
    }
    return &t.painter;
}

const QImage& PainterCache::image(const Frame& src) {
    const Key key{src.data(), src.width(), src.height(), src.stride()};
    ++m_clock;
    Source* oldest = &m_sources[0];
    for (Source& s : m_sources) {
        if (s.key == key) {
            s.used = m_clock;
            return s.image;
        }
        if (s.used < oldest->used) oldest = &s;
    }
    oldest->image = constImage(src);
    oldest->key = key;
    oldest->used = m_clock;
    return oldest->image;
}

PainterCache& painters() {
    thread_local PainterCache cache;
    return cache;
}

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

bool sameSize(const Frame& a, const Frame& b) { return a.width() == b.width() && a.height() == b.height(); }

bool overlaps(const Frame& a, const Frame& b) {
    const std::uint8_t* a0 = a.data();
    const std::uint8_t* a1 = a.row(a.height() - 1) + a.width() * Frame::bytesPerPixel;
    const std::uint8_t* b0 = b.data();
    const std::uint8_t* b1 = b.row(b.height() - 1) + b.width() * Frame::bytesPerPixel;
    return a0 < b1 && b0 < a1;
}

// A read-only QImage over a frame's memory: drawing from it never copies.
QImage constImage(const Frame& f) {
    return QImage(static_cast<const uchar*>(f.data()), f.width(), f.height(), f.stride(), QImage::Format_ARGB32_Premultiplied);
}

double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

QColor qColor(Color c) {
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)), float(clamp01(c.a)));
}

// Premultiplied B, G, R, A bytes of a straight colour.
cv::Scalar premultipliedScalar(Color c) {
    const double a = clamp01(c.a);
    return {std::round(clamp01(c.b) * a * 255), std::round(clamp01(c.g) * a * 255), std::round(clamp01(c.r) * a * 255),
            std::round(a * 255)};
}

bool isIntegral(const Rect& r) {
    return r.x() == std::floor(r.x()) && r.y() == std::floor(r.y()) && r.width() == std::floor(r.width()) &&
           r.height() == std::floor(r.height());
}

// The whole-pixel rectangle of `r` clipped to the frame, as an OpenCV rectangle (may be empty).
cv::Rect clippedPixels(const Frame& f, const Rect& r) {
    const Rect c = r.standardized().integral().intersection(f.bounds());
    if (c.isEmpty()) return {};
    return {int(c.x()), int(c.y()), int(c.width()), int(c.height())};
}

// Opacity in 1/65536 steps.
std::uint32_t opacityFixed(double opacity) { return std::uint32_t(std::lround(clamp01(opacity) * 65536)); }

// d = s * o + d * (1 - s.a * o), per channel, premultiplied; o = op / 65536. Rounded once, at
// the end, so the result is within half a step of the exact value.
void overRow(const std::uint8_t* s, std::uint8_t* d, int n, std::uint32_t op) {
    if (op == 65536) {
        for (int i = 0; i < n; ++i, s += 4, d += 4) {
            const std::uint32_t sa = s[3];
            if (sa == 255) {
                // A run of opaque pixels is copied at once.
                int run = 1;
                while (i + run < n && s[4 * run + 3] == 255) ++run;
                std::memcpy(d, s, std::size_t(run) * 4);
                i += run - 1;
                s += 4 * (run - 1);
                d += 4 * (run - 1);
            } else if (sa != 0 || s[0] | s[1] | s[2]) {
                const std::uint32_t inv = 65536 - (sa * 65536 + 127) / 255;
                for (int c = 0; c < 4; ++c) d[c] = std::uint8_t((s[c] * 65536u + d[c] * inv + 32768) >> 16);
            }
        }
        return;
    }
    if (op == 0) return;
    for (int i = 0; i < n; ++i, s += 4, d += 4) {
        const std::uint32_t sa = s[3];
        if (sa == 0 && !(s[0] | s[1] | s[2])) continue;
        const std::uint32_t inv = 65536 - (sa * op + 127) / 255;
        for (int c = 0; c < 4; ++c) d[c] = std::uint8_t((s[c] * op + d[c] * inv + 32768) >> 16);
    }
}

// The same with one colour as the source.
void overRowColor(const std::uint8_t s[4], std::uint8_t* d, int n) {
    const std::uint32_t inv = 65536 - (s[3] * 65536u + 127) / 255;
    std::uint32_t add[4];
    for (int c = 0; c < 4; ++c) add[c] = s[c] * 65536u + 32768;
    for (int i = 0; i < n; ++i, d += 4)
        for (int c = 0; c < 4; ++c) d[c] = std::uint8_t((add[c] + d[c] * inv) >> 16);
}

void setCompositionMode(QPainter& p, BlendMode mode) {
    p.setCompositionMode(mode == BlendMode::copy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
}

// The integer factors by which a picture drawn at scales (sx, sy) is first averaged down, so
// that the remaining bilinear step shrinks by less than two and skips no source pixel.
std::pair<int, int> reductionFactors(double sx, double sy) {
    auto factor = [](double s) {
        if (!(s > 0) || s > 0.5) return 1;
        return int(std::min(1.0 / s, 4096.0));
    };
    return {factor(sx), factor(sy)};
}

// Averages the whole-pixel part `area` of src down by (kx, ky) into the `reduced` scratch.
// Reduced pixel i covers src pixels [area.x + i * kx, area.x + (i + 1) * kx) (likewise in y);
// a partial last block is averaged over the pixels it has, so the reduced picture covers all
// of `area` and a scaled draw never leaves destination rows or columns unpainted.
Frame reduceByArea(const Frame& src, cv::Rect area, int kx, int ky) {
    const int fw = area.width / kx, fh = area.height / ky;                      // whole blocks
    const int w = (area.width + kx - 1) / kx, h = (area.height + ky - 1) / ky;  // with partial ones
    if (w <= 0 || h <= 0) return {};
    Frame out = scratch().reduced.frame(w, h);
    if (!out) return {};
    cv::Mat dst = frameMat(out);
    const cv::Mat s = frameMat(src);
    auto reduce = [&](cv::Rect from, cv::Rect to) {
        if (from.empty() || to.empty()) return;
        cv::Mat part = dst(to);
        cv::resize(s(from), part, to.size(), 0, 0, cv::INTER_AREA);
    };
    const int restX = area.width - fw * kx, restY = area.height - fh * ky;
    reduce({area.x, area.y, fw * kx, fh * ky}, {0, 0, fw, fh});
    if (restX > 0) reduce({area.x + fw * kx, area.y, restX, fh * ky}, {fw, 0, 1, fh});
    if (restY > 0) reduce({area.x, area.y + fh * ky, fw * kx, restY}, {0, fh, fw, 1});
    if (restX > 0 && restY > 0) reduce({area.x + fw * kx, area.y + fh * ky, restX, restY}, {fw, fh, 1, 1});
    return out;
}

QPainterPath roundedRectPath(const Rect& rect, double radius) {
    const Rect r = rect.standardized();
    const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height()), rad, rad);
    return path;
}

}  // namespace tessary::image::detail
