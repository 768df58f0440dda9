#include "platform/image/ImageOps.h"

#include "platform/image/FrameMat.h"
#include "platform/image/ImageOpsDetail.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

// The drawing operations: scaled draws on OpenCV (per frame, on the live canvas and in the
// editor), transformed draws, gradients and rounded shapes on QPainter.

namespace tessary::image {

using namespace detail;

namespace {

// Rows per band of a scaled draw: below the raster engine's threshold for threading a draw.
constexpr int kBandRows = 48;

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

    QPainter* painter = painters().painter(dst);
    if (!painter) return;
    QPainter& p = *painter;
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
    if (mirrored) {
        p.translate(dstRect.x() + dstRect.maxX(), 0);
        p.scale(-1, 1);
    }
    // Drawn in bands of rows: the raster engine hands a draw of many rows to worker threads,
    // a task (and its allocations) per part, which on a machine whose cores the encoders
    // already use only adds work. A band maps onto the source by the same affine map, so the
    // bands join without a seam.
    const QImage& picture = painters().image(source);
    const double scaleY = sourceRect.height() / dstRect.height();
    const double top = std::max(dstRect.y(), visible.y()), bottom = std::min(dstRect.maxY(), visible.maxY());
    for (double y = top; y < bottom;) {
        const double next = std::min(bottom, std::floor(y) + kBandRows);
        const QRectF band(dstRect.x(), y, dstRect.width(), next - y);
        const QRectF from(sourceRect.x(), sourceRect.y() + (y - dstRect.y()) * scaleY, sourceRect.width(),
                          (next - y) * scaleY);
        p.drawImage(band, picture, from);
        y = next;
    }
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

}  // namespace

void drawScaled(const Frame& src, const Frame& dst, const Rect& dstRect, double opacity, BlendMode mode) {
    drawScaledImpl(src, src.bounds(), dst, dstRect, opacity, mode, false);
}

void drawScaled(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, double opacity, BlendMode mode) {
    drawScaledImpl(src, srcRect, dst, dstRect, opacity, mode, false);
}

void drawScaledMirrored(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, double opacity,
                        BlendMode mode) {
    drawScaledImpl(src, srcRect, dst, dstRect, opacity, mode, true);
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

}  // namespace tessary::image
