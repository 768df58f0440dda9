#include "platform/image/ImageOps.h"

#include "platform/image/FrameMat.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// How the work is split: OpenCV does same-size pixel work (copies, flips, blur, colour,
// area reduction); QPainter does everything that maps pixels through a transform (scaling,
// warps, gradients, rounded shapes) because its bilinear fetch blends into the destination in
// one pass, honouring fractional rectangles, without a temporary. Source-over compositing of
// same-scale pictures and mask blends are short loops of our own, exact to the formula.

namespace tessary {

AffineTransform AffineTransform::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, -s, 0, s, c, 0};
}

AffineTransform AffineTransform::then(const AffineTransform& n) const {
    return {n.a * a + n.b * c, n.a * b + n.b * d, n.a * tx + n.b * ty + n.tx,
            n.c * a + n.d * c, n.c * b + n.d * d, n.c * tx + n.d * ty + n.ty};
}

ColorMatrix ColorMatrix::then(const ColorMatrix& next) const {
    ColorMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 5; ++j) {
            double v = j == 4 ? next.m[i][4] : 0;
            for (int k = 0; k < 4; ++k) v += next.m[i][k] * m[k][j];
            r.m[i][j] = v;
        }
    }
    return r;
}

ChannelCurves ChannelCurves::identity() {
    ChannelCurves c;
    for (int i = 0; i < 256; ++i) c.r[i] = c.g[i] = c.b[i] = std::uint8_t(i);
    return c;
}

namespace image {
namespace {

// Grow-only memory for one scratch picture of this thread. Per-frame calls reuse it, so after
// the first frames of a given size nothing is allocated.
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer() { std::free(m_memory); }

    // A frame view of the buffer; contents undefined. Valid until the next call on this buffer.
    Frame frame(int width, int height) {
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

private:
    std::uint8_t* m_memory = nullptr;
    std::size_t m_capacity = 0;
};

// One buffer per purpose, so that an operation calling another never shares a buffer with it.
struct Scratch {
    ScratchBuffer reduced;      // area-reduced source of a scaled draw or warp
    ScratchBuffer blurSmall;    // downscaled picture of a large blur
    ScratchBuffer blurSmall2;   // its blurred copy
    ScratchBuffer straight;     // un-premultiplied pixels for colour operations
    ScratchBuffer shadow;       // shape of a drop shadow
    ScratchBuffer sameMemory;   // copy of a source that overlaps its destination
};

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
    return QImage(static_cast<const uchar*>(f.data()), f.width(), f.height(), f.stride(),
                  QImage::Format_ARGB32_Premultiplied);
}

double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

QColor qColor(Color c) { return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)), float(clamp01(c.a))); }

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
    p.setCompositionMode(mode == BlendMode::copy ? QPainter::CompositionMode_Source
                                                 : QPainter::CompositionMode_SourceOver);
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
    const int fw = area.width / kx, fh = area.height / ky;                       // whole blocks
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

// Draws src (its part srcRect) into dstRect of dst, mirrored left-right when asked.
void drawScaledImpl(const Frame& src, Rect srcRect, const Frame& dst, Rect dstRect, double opacity, BlendMode mode,
                    bool mirrored) {
    if (src.isNull() || dst.isNull()) return;
    srcRect = srcRect.standardized().intersection(src.bounds());
    dstRect = dstRect.standardized();
    if (srcRect.isEmpty() || dstRect.isEmpty() || !isFinite(srcRect) || !isFinite(dstRect)) return;
    if (mode == BlendMode::over && clamp01(opacity) == 0) return;

    const double sx = dstRect.width() / srcRect.width(), sy = dstRect.height() / srcRect.height();

    // Only the part of the source that lands inside dst is read (with a pixel of margin for
    // the bilinear fetch).
    const Rect visible = dstRect.intersection(dst.bounds());
    if (visible.isEmpty()) return;
    Rect used;
    if (mirrored) {
        used = {srcRect.x() + (dstRect.maxX() - visible.maxX()) / sx, srcRect.y() + (visible.y() - dstRect.y()) / sy,
                visible.width() / sx, visible.height() / sy};
    } else {
        used = {srcRect.x() + (visible.x() - dstRect.x()) / sx, srcRect.y() + (visible.y() - dstRect.y()) / sy,
                visible.width() / sx, visible.height() / sy};
    }
    const cv::Rect usedPixels = clippedPixels(src, used.insetBy(-1, -1));
    if (usedPixels.empty()) return;

    Frame source = src;
    Rect sourceRect = srcRect;
    const auto [kx, ky] = reductionFactors(sx, sy);
    if (kx > 1 || ky > 1) {
        Frame reduced = reduceByArea(src, usedPixels, kx, ky);
        if (reduced) {
            source = reduced;
            sourceRect = {(srcRect.x() - usedPixels.x) / kx, (srcRect.y() - usedPixels.y) / ky, srcRect.width() / kx,
                          srcRect.height() / ky};
        }
    }

    QImage target = dst.image();
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double o = clamp01(opacity);
    if (mode == BlendMode::copy && o < 1) {
        // "copy" replaces: clear the covered pixels, then draw the faded source over nothing.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRectF(dstRect.x(), dstRect.y(), dstRect.width(), dstRect.height()), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        setCompositionMode(p, mode);
    }
    p.setOpacity(o);
    QRectF targetRect(dstRect.x(), dstRect.y(), dstRect.width(), dstRect.height());
    if (mirrored) {
        p.translate(dstRect.x() + dstRect.maxX(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(targetRect, constImage(source),
                QRectF(sourceRect.x(), sourceRect.y(), sourceRect.width(), sourceRect.height()));
}

// Draws src through a transform (src pixels to dst pixels) with anti-aliased edges.
void drawTransformed(const Frame& src, const Frame& dst, QTransform map, BlendMode mode) {
    if (!map.isInvertible()) return;
    // Estimated scale of the map: how many dst pixels one src pixel covers along each axis.
    const double w = src.width(), h = src.height();
    double sx = std::hypot(map.m11(), map.m12()), sy = std::hypot(map.m21(), map.m22());
    if (map.type() == QTransform::TxProject) {
        const QPolygonF quad = map.map(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}));
        double area = 0;
        for (int i = 0; i < 4; ++i) area += quad[i].x() * quad[(i + 1) % 4].y() - quad[(i + 1) % 4].x() * quad[i].y();
        sx = sy = std::sqrt(std::abs(area) / 2 / (w * h));
    }
    Frame source = src;
    const auto [kx, ky] = reductionFactors(sx, sy);
    if (kx > 1 || ky > 1) {
        Frame reduced = reduceByArea(src, cv::Rect(0, 0, src.width(), src.height()), kx, ky);
        if (reduced) {
            source = reduced;
            map = QTransform::fromScale(kx, ky) * map;
        }
    }
    QImage target = dst.image();
    QPainter p(&target);
    p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    setCompositionMode(p, mode);
    p.setTransform(map);
    p.drawImage(QPointF(0, 0), constImage(source));
}

// Un-premultiplied copy of src in the `straight` scratch.
cv::Mat straightCopy(const Frame& src) {
    Frame s = scratch().straight.frame(src.width(), src.height());
    if (!s) return {};
    cv::Mat m = frameMat(s);
    cv::cvtColor(frameMat(src), m, cv::COLOR_mRGBA2RGBA);
    return m;
}

QPainterPath roundedRectPath(const Rect& rect, double radius) {
    const Rect r = rect.standardized();
    const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height()), rad, rad);
    return path;
}

} // namespace

void fill(const Frame& dst, Color color) {
    if (dst.isNull()) return;
    frameMat(dst).setTo(premultipliedScalar(color));
}

void fillRect(const Frame& dst, const Rect& rect, Color color, BlendMode mode) {
    if (dst.isNull() || !isFinite(rect)) return;
    const Rect r = rect.standardized();
    if (!isIntegral(r)) {
        // Fractional edges get their share of the colour (anti-aliased coverage).
        QImage target = dst.image();
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        setCompositionMode(p, mode);
        QPainterPath path;
        path.addRect(QRectF(r.x(), r.y(), r.width(), r.height()));
        p.fillPath(path, qColor(color));
        return;
    }
    const cv::Rect area = clippedPixels(dst, r);
    if (area.empty()) return;
    const cv::Scalar c = premultipliedScalar(color);
    cv::Mat m = frameMat(dst)(area);
    if (mode == BlendMode::copy || c[3] == 255) {
        m.setTo(c);
        return;
    }
    if (c[3] == 0) return;
    const std::uint8_t s[4] = {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), std::uint8_t(c[3])};
    for (int y = 0; y < m.rows; ++y) overRowColor(s, m.ptr<std::uint8_t>(y), m.cols);
}

void composite(const Frame& src, const Frame& dst, Point at, double opacity, BlendMode mode) {
    if (src.isNull() || dst.isNull() || !isFinite(at)) return;
    const double x = std::round(at.x), y = std::round(at.y);
    const cv::Rect target = clippedPixels(dst, Rect(x, y, src.width(), src.height()));
    if (target.empty()) return;
    const cv::Rect from(target.x - int(x), target.y - int(y), target.width, target.height);
    Frame source = src;
    if (overlaps(src, dst)) {
        source = scratch().sameMemory.frame(src.width(), src.height());
        frameMat(src).copyTo(frameMat(source));
    }
    cv::Mat s = frameMat(source)(from);
    cv::Mat d = frameMat(dst)(target);
    const double o = clamp01(opacity);
    if (mode == BlendMode::copy) {
        if (o == 1)
            s.copyTo(d);
        else
            s.convertTo(d, -1, o);
        return;
    }
    const std::uint32_t op = opacityFixed(o);
    for (int row = 0; row < d.rows; ++row) overRow(s.ptr<std::uint8_t>(row), d.ptr<std::uint8_t>(row), d.cols, op);
}

void drawScaled(const Frame& src, const Frame& dst, const Rect& dstRect, double opacity, BlendMode mode) {
    drawScaledImpl(src, src.bounds(), dst, dstRect, opacity, mode, false);
}

void drawScaled(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, double opacity,
                BlendMode mode) {
    drawScaledImpl(src, srcRect, dst, dstRect, opacity, mode, false);
}

void drawScaledMirrored(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, double opacity,
                        BlendMode mode) {
    drawScaledImpl(src, srcRect, dst, dstRect, opacity, mode, true);
}

void copy(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull() || !sameSize(src, dst) || src.data() == dst.data()) return;
    frameMat(src).copyTo(frameMat(dst));
}

void mirrorHorizontally(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull() || !sameSize(src, dst)) return;
    cv::Mat d = frameMat(dst);
    cv::flip(frameMat(src), d, 1);
}

void flipVertically(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull() || !sameSize(src, dst)) return;
    cv::Mat d = frameMat(dst);
    cv::flip(frameMat(src), d, 0);
}

void warpAffine(const Frame& src, const Frame& dst, const AffineTransform& map, BlendMode mode) {
    if (src.isNull() || dst.isNull()) return;
    drawTransformed(src, dst, QTransform(map.a, map.c, map.b, map.d, map.tx, map.ty), mode);
}

void warpPerspective(const Frame& src, const Frame& dst, const std::array<Point, 4>& quad, BlendMode mode) {
    if (src.isNull() || dst.isNull()) return;
    QPolygonF to;
    for (const Point& p : quad) {
        if (!isFinite(p)) return;
        to << QPointF(p.x, p.y);
    }
    const double w = src.width(), h = src.height();
    const QPolygonF from({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)});
    QTransform map;
    if (!QTransform::quadToQuad(from, to, map)) return;
    drawTransformed(src, dst, map, mode);
}

void gaussianBlur(const Frame& src, const Frame& dst, double sigma) {
    if (src.isNull() || dst.isNull() || !sameSize(src, dst)) return;
    const cv::Mat s = frameMat(src);
    cv::Mat d = frameMat(dst);
    if (!(sigma > 0) || !std::isfinite(sigma)) {
        if (src.data() != dst.data()) s.copyTo(d);
        return;
    }
    // Below a sigma of 4 the blur runs at full size. Above, the picture is averaged down by a
    // whole factor k (so that about 2 to 3 pixels of sigma remain), blurred, and scaled back
    // up bilinearly; the box and the tent of those two steps add a variance of k²/4, which the
    // small blur leaves out.
    const int k = int(std::min(sigma / 2, 1e6));
    if (k < 2) {
        cv::GaussianBlur(s, d, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return;
    }
    const int w = src.width(), h = src.height();
    const int fw = w / k, fh = h / k;               // whole blocks
    const int sw = (w + k - 1) / k, sh = (h + k - 1) / k;  // with the partial last ones
    Frame smallFrame = scratch().blurSmall.frame(sw, sh);
    Frame blurredFrame = scratch().blurSmall2.frame(sw, sh);
    if (!smallFrame || !blurredFrame) return;
    cv::Mat small = frameMat(smallFrame);
    auto reduce = [&](cv::Rect from, cv::Rect to) {
        if (from.empty() || to.empty()) return;
        cv::Mat out = small(to);
        cv::resize(s(from), out, to.size(), 0, 0, cv::INTER_AREA);
    };
    reduce({0, 0, fw * k, fh * k}, {0, 0, fw, fh});
    if (sw > fw) reduce({fw * k, 0, w - fw * k, fh * k}, {fw, 0, 1, fh});
    if (sh > fh) reduce({0, fh * k, fw * k, h - fh * k}, {0, fh, fw, 1});
    if (sw > fw && sh > fh) reduce({fw * k, fh * k, w - fw * k, h - fh * k}, {fw, fh, 1, 1});

    const double smallSigma = std::sqrt(std::max(0.25, sigma * sigma / double(k * k) - 0.25));
    cv::Mat blurred = frameMat(blurredFrame);
    cv::GaussianBlur(small, blurred, cv::Size(0, 0), smallSigma, smallSigma, cv::BORDER_REPLICATE);

    QImage target = dst.image();
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(0, 0, w, h), constImage(blurredFrame), QRectF(0, 0, double(w) / k, double(h) / k));
}

void applyColorMatrix(const Frame& src, const Frame& dst, const ColorMatrix& matrix) {
    if (src.isNull() || dst.isNull() || !sameSize(src, dst)) return;
    cv::Mat straight = straightCopy(src);
    if (straight.empty()) return;
    // Memory order is B, G, R, A; the matrix is written for r, g, b, a and 0...1 components.
    static constexpr int order[4] = {2, 1, 0, 3};
    cv::Matx<float, 4, 5> m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m(i, j) = float(matrix.m[order[i]][order[j]]);
        m(i, 4) = float(matrix.m[order[i]][4] * 255);
    }
    cv::transform(straight, straight, m);
    cv::Mat d = frameMat(dst);
    cv::cvtColor(straight, d, cv::COLOR_RGBA2mRGBA);
}

void applyCurves(const Frame& src, const Frame& dst, const ChannelCurves& curves) {
    if (src.isNull() || dst.isNull() || !sameSize(src, dst)) return;
    cv::Mat straight = straightCopy(src);
    if (straight.empty()) return;
    cv::Mat_<cv::Vec4b> table(1, 256);
    for (int i = 0; i < 256; ++i) table(0, i) = {curves.b[i], curves.g[i], curves.r[i], std::uint8_t(i)};
    cv::LUT(straight, table, straight);
    cv::Mat d = frameMat(dst);
    cv::cvtColor(straight, d, cv::COLOR_RGBA2mRGBA);
}

void linearGradient(const Frame& dst, Point p0, Color c0, Point p1, Color c1) {
    if (dst.isNull() || !isFinite(p0) || !isFinite(p1)) return;
    QImage target = dst.image();
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (p0 == p1) {
        p.fillRect(target.rect(), qColor(c1));
        return;
    }
    QLinearGradient g(p0.x, p0.y, p1.x, p1.y);
    g.setColorAt(0, qColor(c0));
    g.setColorAt(1, qColor(c1));
    g.setSpread(QGradient::PadSpread);
    p.fillRect(target.rect(), g);
}

void radialGradient(const Frame& dst, Point center, double r0, Color c0, double r1, Color c1) {
    if (dst.isNull() || !isFinite(center) || !std::isfinite(r0) || !std::isfinite(r1)) return;
    QImage target = dst.image();
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    r0 = std::max(0.0, r0);
    if (!(r1 > r0)) {
        p.fillRect(target.rect(), qColor(c1));
        return;
    }
    QRadialGradient g(center.x, center.y, r1);
    g.setColorAt(0, qColor(c0));
    g.setColorAt(r0 / r1, qColor(c0));
    g.setColorAt(1, qColor(c1));
    g.setSpread(QGradient::PadSpread);
    p.fillRect(target.rect(), g);
}

void clipToRoundedRect(const Frame& dst, const Rect& rect, double radius) {
    if (dst.isNull() || !isFinite(rect) || !std::isfinite(radius)) return;
    QImage target = dst.image();
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything but the shape is erased: fill the frame minus the shape with "destination out".
    QPainterPath outside;
    outside.addRect(target.rect().adjusted(-1, -1, 1, 1));
    outside.addPath(roundedRectPath(rect, radius));
    outside.setFillRule(Qt::OddEvenFill);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.fillPath(outside, Qt::black);
}

void roundedRectMask(const Frame& dst, const Rect& rect, double radius) {
    if (dst.isNull() || !isFinite(rect) || !std::isfinite(radius)) return;
    dst.clear();
    QImage target = dst.image();
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedRectPath(rect, radius), Qt::white);
}

void blendWithMask(const Frame& a, const Frame& b, const Frame& mask, const Frame& dst) {
    if (a.isNull() || b.isNull() || mask.isNull() || dst.isNull()) return;
    if (!sameSize(a, b) || !sameSize(a, mask) || !sameSize(a, dst)) return;
    // dst = (a * m + b * (255 - m)) / 255, rounded; one pass, no weight maps.
    for (int y = 0; y < dst.height(); ++y) {
        const std::uint8_t* pa = a.row(y);
        const std::uint8_t* pb = b.row(y);
        const std::uint8_t* pm = mask.row(y);
        std::uint8_t* pd = dst.row(y);
        for (int x = 0; x < dst.width(); ++x, pa += 4, pb += 4, pm += 4, pd += 4) {
            const std::uint32_t m = pm[3], im = 255 - m;
            for (int c = 0; c < 4; ++c) pd[c] = std::uint8_t((pa[c] * m + pb[c] * im + 127) / 255);
        }
    }
}

void crossDissolve(const Frame& a, const Frame& b, double t, const Frame& dst) {
    if (a.isNull() || b.isNull() || dst.isNull() || !sameSize(a, b) || !sameSize(a, dst)) return;
    const double tt = clamp01(t);
    cv::Mat d = frameMat(dst);
    cv::addWeighted(frameMat(a), 1 - tt, frameMat(b), tt, 0, d);
}

void multiplyOpacity(const Frame& dst, double factor) {
    if (dst.isNull()) return;
    const double f = clamp01(factor);
    if (f == 1) return;
    cv::Mat d = frameMat(dst);
    d.convertTo(d, -1, f);
}

void dropShadow(const Frame& dst, const Rect& rect, double radius, double blurSigma, Point offset, Color color) {
    if (dst.isNull() || !isFinite(rect) || !isFinite(offset) || !std::isfinite(radius)) return;
    const double sigma = std::isfinite(blurSigma) ? std::max(0.0, blurSigma) : 0.0;
    const Rect shape = rect.standardized().offsetBy(offset.x, offset.y);
    // The shadow reaches three sigmas past the shape; only that part of dst is touched.
    const double reach = std::ceil(3 * sigma) + 1;
    const cv::Rect area = clippedPixels(dst, shape.insetBy(-reach, -reach));
    if (area.empty()) return;
    // The shape is drawn into a scratch picture with the same margin on every side, so the
    // blur sees transparent surroundings even where dst's edge cuts the shadow off.
    const Rect around = shape.insetBy(-reach, -reach).integral();
    Frame layer = scratch().shadow.frame(int(around.width()), int(around.height()));
    if (!layer) return;
    layer.clear();
    {
        QImage img = layer.image();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-around.x(), -around.y());
        p.fillPath(roundedRectPath(shape, radius), qColor(color));
    }
    gaussianBlur(layer, layer, sigma);
    const Frame part = layer.view(Rect(area.x - around.x(), area.y - around.y(), area.width, area.height));
    composite(part, dst.view(Rect(area.x, area.y, area.width, area.height)), {0, 0});
}

} // namespace image
} // namespace tessary
