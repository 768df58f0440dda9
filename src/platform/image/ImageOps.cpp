#include "platform/image/ImageOps.h"

#include "platform/image/FrameMat.h"
#include "platform/image/ImageOpsDetail.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// How the work is split: OpenCV does same-size pixel work (copies, flips, blur, colour, area
// reduction) and the scaled draws (ImageDraw.cpp); QPainter draws what maps pixels through a
// general transform (warps, gradients, rounded shapes). Source-over compositing of same-scale
// pictures and mask blends are short loops of our own, exact to the formula.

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

using namespace detail;

namespace {

// Un-premultiplied copy of src in the `straight` scratch.
cv::Mat straightCopy(const Frame& src) {
    Frame s = scratch().straight.frame(src.width(), src.height());
    if (!s) return {};
    cv::Mat m = frameMat(s);
    cv::cvtColor(frameMat(src), m, cv::COLOR_mRGBA2RGBA);
    return m;
}

}  // namespace

void fill(const Frame& dst, Color color) {
    if (dst.isNull()) return;
    // The first row pixel by pixel, the others copied from it (no scratch, unlike Mat::setTo).
    const cv::Scalar c = premultipliedScalar(color);
    const std::uint8_t px[4] = {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), std::uint8_t(c[3])};
    std::uint8_t* first = dst.row(0);
    for (int x = 0; x < dst.width(); ++x) std::memcpy(first + 4 * x, px, 4);
    for (int y = 1; y < dst.height(); ++y) std::memcpy(dst.row(y), first, std::size_t(dst.width()) * 4);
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
    const std::uint8_t s[4] = {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), std::uint8_t(c[3])};
    if (mode == BlendMode::copy || c[3] == 255) {
        // The first row pixel by pixel, the others copied from it (Mat::setTo allocates a scratch
        // block on every call, and fills are drawn on every frame).
        std::uint8_t* first = m.ptr<std::uint8_t>(0);
        for (int x = 0; x < m.cols; ++x) std::memcpy(first + 4 * x, s, 4);
        for (int y = 1; y < m.rows; ++y) std::memcpy(m.ptr<std::uint8_t>(y), first, std::size_t(m.cols) * 4);
        return;
    }
    if (c[3] == 0) return;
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
        if (o == 1) s.copyTo(d);
        else s.convertTo(d, -1, o);
        return;
    }
    const std::uint32_t op = opacityFixed(o);
    for (int row = 0; row < d.rows; ++row) overRow(s.ptr<std::uint8_t>(row), d.ptr<std::uint8_t>(row), d.cols, op);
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
    const int fw = w / k, fh = h / k;                      // whole blocks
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

}  // namespace image
}  // namespace tessary
