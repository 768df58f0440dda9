#include "effects/CaptionPainter.h"

#include "effects/CaptionMotion.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

using P = CaptionPreset;

QColor qColor(const RGBA& c) {
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                            float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

QPainterPath strokeOf(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath stroke = stroker.createStroke(path);
    stroke.setFillRule(Qt::WindingFill);
    return stroke;
}

bool drawsOutlines(const CaptionStyle& style) {
    const P p = style.preset;
    const bool dropped = p == P::box || p == P::neon || p == P::minimal || p == P::bubble;
    return (style.outline && !dropped) || p == P::retro || p == P::outline;
}

// A blurred copy of a shape drawn under it: offset and blur in picture pixels, whatever the
// painter's transform (shadows fall the same way however the text is scaled or tilted).
struct Shadow {
    double dx = 0, dy = 0;
    double blur = 0;  // the blur's extent; the Gaussian's sigma is half of it
    RGBA color;
};

// Scratch of the calling thread for shadow shapes, grown to the largest size asked for.
Frame shadowScratch(int width, int height) {
    thread_local Frame scratch;
    if (scratch.width() < width || scratch.height() < height)
        scratch = Frame::allocate(std::max(width, scratch.width()), std::max(height, scratch.height()));
    return scratch.view(Rect{0, 0, double(width), double(height)});
}

// Draws the shadow of `path` filled under the painter's transform. The shape is drawn at a
// reduced scale when the blur is wide (a soft shadow has no detail to lose), blurred, and
// drawn back over the picture with the painter's opacity.
void drawShadow(QPainter& painter, const QPainterPath& path, const Shadow& shadow) {
    const double sigma = shadow.blur / 2;
    const int k = std::max(1, int(sigma / 2));
    const QRectF deviceBounds = painter.transform().map(path).boundingRect();
    const double margin = std::ceil(3 * sigma) + 2;
    QRectF region = deviceBounds.adjusted(-margin, -margin, margin, margin);
    const QRect target(0, 0, painter.device()->width(), painter.device()->height());
    region = region.intersected(QRectF(target).translated(-shadow.dx, -shadow.dy));
    if (region.isEmpty()) return;
    const QRect whole = region.toAlignedRect();
    const int sw = (whole.width() + k - 1) / k + 1, sh = (whole.height() + k - 1) / k + 1;
    Frame scratch = shadowScratch(sw, sh);
    if (!scratch) return;
    scratch.clear();
    QImage small = scratch.image();
    {
        QPainter sp(&small);
        sp.setRenderHint(QPainter::Antialiasing);
        QTransform toSmall = painter.transform() * QTransform::fromTranslate(-whole.x(), -whole.y()) *
                             QTransform::fromScale(1.0 / k, 1.0 / k);
        sp.setTransform(toSmall);
        sp.fillPath(path, qColor(shadow.color));
    }
    // Bilinear enlargement by k adds a little blur of its own (a tent of variance k²/6).
    const double smallSigma = std::sqrt(std::max(sigma * sigma - double(k * k) / 6, sigma * sigma / 4)) / k;
    if (smallSigma > 0.05) {
        cv::Mat m = frameMat(scratch);
        cv::GaussianBlur(m, m, cv::Size(0, 0), smallSigma, smallSigma, cv::BORDER_CONSTANT);
    }
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, k > 1);
    painter.drawImage(QRectF(whole.x() + shadow.dx, whole.y() + shadow.dy, double(sw) * k, double(sh) * k), small);
    painter.restore();
}

void fill(QPainter& painter, const QPainterPath& path, const RGBA& color, const Shadow* shadow) {
    if (shadow) drawShadow(painter, path, *shadow);
    painter.fillPath(path, qColor(color));
}

QPainterPath roundedRect(double x, double y, double w, double h, double radius) {
    QPainterPath path;
    if (w <= 0 || h <= 0) return path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

struct WordContext {
    const CaptionStyle& style;
    double f;  // font size
    double k;  // outline factor
    const QFont& font;
};

void drawWord(QPainter& painter, const WordContext& c, const PlacedCaptionWord& word, const QPainterPath* outline,
              const QPainterPath* hollow, const CaptionWordLook& look) {
    const double f = c.f;
    const Rect r = word.rect.offsetBy(0, -look.lift * f);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();

    painter.save();
    painter.setOpacity(std::clamp(look.alpha, 0.0, 1.0));
    painter.translate(r.midX(), r.midY());
    painter.scale(look.scale, look.scale);
    painter.translate(-r.midX(), -r.midY());

    // A partly typed word is shaped anew from its first characters, drawn from the slot's left.
    const CaptionLine* line = &word.line;
    CaptionLine partial;
    QPainterPath partialOutline, partialHollow;
    if (look.reveal < 1) {
        const qsizetype n = word.text.size();
        const qsizetype shown = std::max<qsizetype>(qsizetype(std::ceil(look.reveal * double(n))), 1);
        partial = CaptionLine::make(word.text.left(shown), c.font);
        line = &partial;
        if (outline) outline = &(partialOutline = strokeOf(partial.path, 2 * c.k * f));
        if (hollow) hollow = &(partialHollow = strokeOf(partial.path, 0.06 * f));
    }

    if (look.box) {
        const Shadow shadow{0, 0.04 * f, 0.18 * f, RGBA{0, 0, 0, 0.4}};
        fill(painter, roundedRect(x - 0.16 * f, y + 0.02 * f, w + 0.32 * f, h - 0.04 * f, 0.2 * f), *look.box, &shadow);
    }
    if (look.marker) {
        // A slightly slanted band, its lower edge at 12 % of the slot, growing from the left.
        const double bandTop = y + h - 0.74 * h, bandHeight = 0.62 * h;
        const QPointF centre(x - 0.1 * f + (w + 0.2 * f) / 2, bandTop + bandHeight / 2);
        painter.save();
        painter.translate(centre);
        painter.setTransform(QTransform(1, -0.02, 0.08, 1, 0, 0), true);
        painter.translate(-centre);
        painter.fillPath(roundedRect(x - 0.1 * f, bandTop, look.swipe * (w + 0.2 * f), bandHeight, 0.08 * f),
                         qColor(*look.marker));
        painter.restore();
    }

    const double baseline = y + (h - (line->ascent + line->descent)) / 2 + line->ascent;

    if (look.bar) {
        const double width = look.barFraction * (w + 0.1 * f);
        painter.fillPath(roundedRect(r.midX() - width / 2, baseline + c.k * f + 0.06 * f, width, 0.16 * f, 0.07 * f),
                         qColor(*look.bar));
    }

    if (look.shadowCopy && outline) {
        // Hard 3D depth: copies stepping down and to the right, the farthest first.
        const double depth = 0.09 * f;
        const double step = std::max(depth / 6, 1.0);
        for (double o = depth; o > 0; o -= step) {
            painter.save();
            painter.translate(x + o, baseline + o);
            painter.fillPath(*outline, qColor(*look.shadowCopy));
            painter.fillPath(line->path, qColor(*look.shadowCopy));
            painter.restore();
        }
    }

    painter.translate(x, baseline);
    if (look.glow) {
        const Shadow wide{0, 0, 0.5 * f, *look.glow}, narrow{0, 0, 0.22 * f, *look.glow};
        fill(painter, line->path, *look.glow, &wide);
        fill(painter, line->path, *look.glow, &narrow);
    }

    std::optional<Shadow> fillShadow;
    if (look.outline) {
        const QPainterPath* stroke = look.fill ? outline : hollow;
        if (stroke) {
            const Shadow shadow{0, 0.05 * f, 0.16 * f, RGBA{0, 0, 0, 0.55}};
            fill(painter, *stroke, *look.outline, look.shadowCopy ? nullptr : &shadow);
        }
    } else if (!look.glow && !look.box && c.style.preset != P::bubble) {
        fillShadow = Shadow{0, 0.04 * f, 0.2 * f, RGBA{0, 0, 0, 0.6}};
    }
    if (look.fill) fill(painter, line->path, *look.fill, fillShadow ? &*fillShadow : nullptr);
    painter.restore();
}

// Pictures of a page's frames come in sizes rounded up, so an animating page reuses one buffer
// and the pool holds few sizes.
int bucket(double pixels) { return (int(std::ceil(pixels)) + 63) / 64 * 64; }

} // namespace

PreparedCaptionPage PreparedCaptionPage::make(std::span<const CaptionWord> page, int firstIndex,
                                              const CaptionStyle& style, Size canvas) {
    PreparedCaptionPage prepared;
    prepared.layout = CaptionLayout::make(page, firstIndex, style, canvas);
    const double f = prepared.layout.fontSize;
    const double k = CaptionMotion::outlineFactor(style.preset);
    if (drawsOutlines(style)) {
        prepared.outlines.reserve(prepared.layout.words.size());
        for (const PlacedCaptionWord& word : prepared.layout.words)
            prepared.outlines.push_back(strokeOf(word.line.path, 2 * k * f));
    }
    if (style.preset == P::outline) {
        prepared.hollow.reserve(prepared.layout.words.size());
        for (const PlacedCaptionWord& word : prepared.layout.words)
            prepared.hollow.push_back(strokeOf(word.line.path, 0.06 * f));
    }
    return prepared;
}

std::optional<CaptionPicture> CaptionPainter::draw(const PreparedCaptionPage& page, std::span<const CaptionWord> words,
                                                   double pageStart, double t, const CaptionStyle& style,
                                                   FramePool& pool) {
    const CaptionLayout& layout = page.layout;
    if (layout.words.empty()) return std::nullopt;
    const double f = layout.fontSize;
    const Rect B = layout.bounds.insetBy(-0.8 * f, -0.8 * f).integral();
    if (B.isEmpty() || !isFinite(B)) return std::nullopt;

    const int width = int(B.width()), height = int(B.height());
    Frame buffer = pool.acquire(bucket(width), bucket(height));
    if (!buffer) return std::nullopt;
    Frame frame = buffer.view(Rect{0, 0, double(width), double(height)});
    frame.clear();

    const double progress = CaptionMotion::pageProgress(t, pageStart);
    const double pageScale = CaptionMotion::pageScale(style.preset, progress);
    const double k = CaptionMotion::outlineFactor(style.preset);

    // The active word is the page's last word that has started.
    int active = -1;
    for (const PlacedCaptionWord& word : layout.words)
        if (std::size_t(word.index) < words.size() && words[std::size_t(word.index)].start <= t) active = word.index;

    QImage image = frame.image();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-B.x(), -B.y());
    const QPointF centre(layout.bounds.midX(), layout.bounds.midY());
    painter.translate(centre);
    painter.scale(pageScale, pageScale);
    // Comic lettering leans 3 degrees counter-clockwise.
    if (style.preset == P::comic) painter.rotate(-3.0);
    painter.translate(-centre);

    if (style.preset == P::bubble) {
        // One bubble per text line, filled at once so that touching bubbles merge.
        QPainterPath bubbles;
        bubbles.setFillRule(Qt::WindingFill);
        for (const Rect& line : layout.lines)
            bubbles.addRoundedRect(QRectF(line.x() - 0.32 * f, line.y() + 0.02 * f, line.width() + 0.64 * f,
                                          line.height() - 0.04 * f),
                                   0.32 * f, 0.32 * f);
        painter.save();
        painter.setOpacity(progress);
        const Shadow shadow{0, 0.05 * f, 0.25 * f, RGBA{0, 0, 0, 0.3}};
        fill(painter, bubbles, style.highlight, &shadow);
        painter.restore();
    }

    const WordContext context{style, f, k, layout.font};
    for (std::size_t i = 0; i < layout.words.size(); ++i) {
        const PlacedCaptionWord& word = layout.words[i];
        if (std::size_t(word.index) >= words.size()) continue;
        const CaptionWordLook look = CaptionMotion::wordLook(style, words[std::size_t(word.index)], word.index,
                                                             word.index == active, t, progress);
        if (!look.drawn) continue;
        drawWord(painter, context, word, i < page.outlines.size() ? &page.outlines[i] : nullptr,
                 i < page.hollow.size() ? &page.hollow[i] : nullptr, look);
    }
    painter.end();
    return CaptionPicture{frame, B};
}

} // namespace tessary
