/*
 * Draws one caption page at one moment into a picture cut to the page's surroundings.
 * PreparedCaptionPage::make does the work that does not depend on time, the layout and the glyph
 * outline bands; momentOf then turns a clock time into one look per word, and drawWords paints
 * those looks. draw runs the last two steps for a whole frame. Shadows and merged shapes pass
 * through scratch pictures kept per thread, so their contents last only until the next request on
 * that thread. A stop request ends the work between words, and the partial result is dropped.
 */
#include "effects/CaptionPainter.h"

#include "effects/CaptionGlyphOutlines.h"
#include "effects/CaptionMotion.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

using P = CaptionPreset;

QColor qColor(const RGBA& c, double alpha) {
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                            float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(alpha, 0.0, 1.0)));
}
QColor qColor(const RGBA& c) { return qColor(c, c.alpha); }

// A null pointer means the work can't be stopped. Relaxed order is enough because the flag
// announces no other data.
bool stopAsked(const std::atomic_bool* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Tells whether make must prepare outline bands. Retro needs them even with the outline switched
// off, since its depth copies are built from the band, and the outline preset draws its idle words
// from bands regardless of the switch.
bool drawsOutlines(const CaptionStyle& style) {
    const P p = style.preset;
    const bool dropped = p == P::box || p == P::neon || p == P::minimal || p == P::bubble;
    return (style.outline && !dropped) || p == P::retro || p == P::outline;
}

CaptionRings ringsOf(const CaptionLine& line, double width, CaptionGlyphOutlines& outlines) {
    CaptionRings rings;
    rings.reserve(line.glyphs.size());
    for (const CaptionGlyph& g : line.glyphs) {
        QPainterPath ring = outlines.ring(g.font, g.index, width);
        // The ring comes with the glyph's own origin at zero; this moves it to the glyph's place
        // on the line.
        ring.translate(g.position);
        rings.push_back(std::move(ring));
    }
    return rings;
}

// A blurred copy of a shape drawn under it: offset and blur in picture pixels, whatever the
// painter's transform (shadows fall the same way however the text is scaled or tilted).
struct Shadow {
    double dx = 0, dy = 0;
    double blur = 0;  // the blur's extent; the Gaussian's sigma is half of it
    RGBA color;
};

// Scratch pictures of the calling thread, grown to the largest size asked for.
struct Scratch {
    Frame memory;
    Frame get(int width, int height) {
        // Each side grows separately and never shrinks: a 300 × 100 picture asked for 200 × 150
        // becomes 300 × 150. The view returned shares this memory and still holds old pixels, so
        // users clear it first.
        if (memory.width() < width || memory.height() < height)
            memory = Frame::allocate(std::max(width, memory.width()), std::max(height, memory.height()));
        return memory.view(Rect{0, 0, double(width), double(height)});
    }
};
Scratch& shadowScratch() {
    thread_local Scratch s;
    return s;
}
// Must stay separate from the shadow scratch: drawShadowOfLayer reads the layer while it writes
// the shadow.
Scratch& layerScratch() {
    thread_local Scratch s;
    return s;
}

QRectF deviceBounds(const QTransform& transform, std::span<const QPainterPath> paths) {
    QRectF bounds;
    // The control point rectangle encloses the curves and is cheaper than the exact bounds; being
    // slightly too large does no harm here.
    for (const QPainterPath& path : paths) bounds = bounds.united(transform.mapRect(path.controlPointRect()));
    return bounds;
}

QRect targetRect(const QPainter& painter) { return QRect(0, 0, painter.device()->width(), painter.device()->height()); }

// Blurs a shadow drawn into `scratch` (viewed as `small`) at 1/k of its size and lays it over
// the picture enlarged by k, its top-left corner at `topLeft` in device pixels.
void blurAndEnlarge(QPainter& painter, const Frame& scratch, const QImage& small, double sigma, int k, QPointF topLeft) {
    // Bilinear enlargement by k adds a little blur of its own (a tent of variance k²/6).
    const double smallSigma = std::sqrt(std::max(sigma * sigma - double(k * k) / 6, sigma * sigma / 4)) / k;
    // For sigma 8 and k 4 the reduced sigma is √(64 − 16/6) / 4 ≈ 1.96. A shadow without blur
    // arrives with 0 and must skip the call, as OpenCV derives the kernel size from a positive
    // sigma.
    if (smallSigma > 0.05) {
        cv::Mat m = frameMat(scratch);
        // Blurs in place, in the same pixels `small` shows. The constant border counts everything
        // outside as transparent, so edge pixels are not smeared inward.
        cv::GaussianBlur(m, m, cv::Size(0, 0), smallSigma, smallSigma, cv::BORDER_CONSTANT);
    }
    painter.save();
    // `topLeft` is already in device pixels, so the transform is dropped; the painter's opacity
    // still applies.
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, k > 1);
    painter.drawImage(QRectF(topLeft.x(), topLeft.y(), double(small.width()) * k, double(small.height()) * k), small);
    painter.restore();
}

// Draws the shadow of `paths` filled under the painter's transform. The shape is drawn at a
// reduced scale when the blur is wide (a soft shadow has no detail to lose), blurred, and
// drawn back over the picture with the painter's opacity.
void drawShadow(QPainter& painter, std::span<const QPainterPath> paths, const Shadow& shadow, double shapeAlpha = 1) {
    const double sigma = shadow.blur / 2;
    // Sigma 8 is drawn at a quarter of its size; below sigma 4 the shape keeps full size.
    const int k = std::max(1, int(sigma / 2));
    // A Gaussian has all but vanished three sigmas out; the 2 extra pixels leave room for
    // antialiased edges and rounding.
    const double margin = std::ceil(3 * sigma) + 2;
    QRectF region = deviceBounds(painter.transform(), paths).adjusted(-margin, -margin, margin, margin);
    // The region is in the shape's position, before the offset, so the picture's rectangle is
    // moved back by the offset to keep what will land inside it.
    region = region.intersected(QRectF(targetRect(painter)).translated(-shadow.dx, -shadow.dy));
    if (region.isEmpty()) return;
    const QRect whole = region.toAlignedRect();
    // Rounds up and adds a spare pixel: 101 pixels at k = 4 need 26, so 27 are taken.
    const int sw = (whole.width() + k - 1) / k + 1, sh = (whole.height() + k - 1) / k + 1;
    Frame scratch = shadowScratch().get(sw, sh);
    if (!scratch) return;
    scratch.clear();
    QImage small = scratch.image();
    {
        // The inner scope ends this painter before the blur works on the same pixels.
        QPainter sp(&small);
        sp.setRenderHint(QPainter::Antialiasing);
        // Qt applies these from left to right: the painter's own transform, the move to the
        // scratch's corner, then the reduction. Another order would shift the shadow.
        sp.setTransform(painter.transform() * QTransform::fromTranslate(-whole.x(), -whole.y()) *
                        QTransform::fromScale(1.0 / k, 1.0 / k));
        const QColor color = qColor(shadow.color, shadow.color.alpha * shapeAlpha);
        for (const QPainterPath& path : paths) sp.fillPath(path, color);
    }
    blurAndEnlarge(painter, scratch, small, sigma, k, QPointF(whole.x() + shadow.dx, whole.y() + shadow.dy));
}

void fill(QPainter& painter, const QPainterPath& path, const RGBA& color, const Shadow* shadow) {
    // The shadow goes down first and is weakened by the fill's own alpha: a 0.6 shadow under a
    // 0.42 fill is drawn at about 0.25.
    if (shadow) drawShadow(painter, std::span(&path, 1), *shadow, color.alpha);
    painter.fillPath(path, qColor(color));
}

// Draws the shadow of a layer already drawn (an opaque shape at `origin`, device pixels) under
// where the layer will go: the layer reduced by the blur's scale factor, recoloured, blurred and
// enlarged again, so the shape is never rasterised twice.
void drawShadowOfLayer(QPainter& painter, const QImage& layer, QPoint origin, const Shadow& shadow, double alpha) {
    const double sigma = shadow.blur / 2;
    const int k = std::max(1, int(sigma / 2));
    const int margin = int(std::ceil(3 * sigma)) + 2;
    const int sw = (layer.width() + 2 * margin + k - 1) / k + 1, sh = (layer.height() + 2 * margin + k - 1) / k + 1;
    Frame scratch = shadowScratch().get(sw, sh);
    if (!scratch) return;
    scratch.clear();
    QImage small = scratch.image();
    {
        QPainter sp(&small);
        sp.setRenderHint(QPainter::SmoothPixmapTransform, k > 1);
        sp.scale(1.0 / k, 1.0 / k);
        // The margin is in layer pixels because the 1/k scale is still active; it leaves the blur
        // room on every side.
        sp.drawImage(QPointF(margin, margin), layer);
        sp.resetTransform();
        // SourceIn keeps the coverage already drawn and replaces its colour, turning the layer
        // into a flat silhouette. The transform was reset so that the rectangle covers the whole
        // scratch.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(QRect(0, 0, sw, sh), qColor(shadow.color, shadow.color.alpha * alpha));
    }
    blurAndEnlarge(painter, scratch, small, sigma, k,
                   QPointF(origin.x() - margin + shadow.dx, origin.y() - margin + shadow.dy));
}

// Fills several paths as one shape in one colour: the glyphs' outline bands overlap their
// neighbours', so they are drawn opaque into a layer that is then laid over the picture once
// (at each of `offsets`, device pixels), with the colour's alpha and the painter's opacity.
void fillAsOne(QPainter& painter, std::span<const QPainterPath> paths, const RGBA& color, const Shadow* shadow,
               std::span<const QPointF> offsets) {
    if (paths.empty()) return;
    // How far outside the picture a shape may lie and still show in it, through a shifted copy or
    // its shadow. 1.5 × blur equals three sigmas, since sigma is half the blur.
    double reach = 0;
    for (const QPointF& o : offsets) reach = std::max({reach, std::abs(o.x()), std::abs(o.y())});
    if (shadow) reach = std::max({reach, std::abs(shadow->dx), std::abs(shadow->dy)}) + 1.5 * shadow->blur;
    const QRectF region = deviceBounds(painter.transform(), paths)
                              .adjusted(-1, -1, 1, 1)
                              .intersected(QRectF(targetRect(painter)).adjusted(-reach, -reach, reach, reach));
    if (region.isEmpty()) return;
    const QRect whole = region.toAlignedRect();
    Frame scratch = layerScratch().get(whole.width(), whole.height());
    if (!scratch) return;
    scratch.clear();
    QImage layer = scratch.image();
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(painter.transform() * QTransform::fromTranslate(-whole.x(), -whole.y()));
        // Alpha is left out until the layer is laid down. Painted directly, two overlapping bands
        // at alpha 0.5 would show 0.75 where they cross.
        const QColor opaque = qColor(color, 1);
        for (const QPainterPath& path : paths) lp.fillPath(path, opaque);
    }
    // Comes before the copies so that the shadow lies beneath them.
    if (shadow) drawShadowOfLayer(painter, layer, whole.topLeft(), *shadow, std::clamp(color.alpha, 0.0, 1.0));
    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * std::clamp(color.alpha, 0.0, 1.0));
    for (const QPointF& o : offsets) painter.drawImage(QPointF(whole.x() + o.x(), whole.y() + o.y()), layer);
    painter.restore();
}

void fillAsOne(QPainter& painter, std::span<const QPainterPath> paths, const RGBA& color, const Shadow* shadow) {
    const QPointF none(0, 0);
    fillAsOne(painter, paths, color, shadow, std::span(&none, 1));
}

QPainterPath roundedRect(double x, double y, double w, double h, double radius) {
    QPainterPath path;
    // Gives an empty path, which paints nothing, for a marker or bar that has not begun to grow.
    if (w <= 0 || h <= 0) return path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

// Holds references only, so it must not outlive the drawWords call that builds it.
struct WordContext {
    const CaptionStyle& style;
    double f;  // font size
    double k;  // outline factor
    const QFont& font;
    CaptionGlyphOutlines& glyphOutlines;
};

// Paints one word from back to front: box, marker, bar, depth copies, glow, outline band, fill.
// `outline` and `hollow` are null when the page has no such bands, and the parts that need them
// are then left out.
void drawWord(QPainter& painter, const WordContext& c, const PlacedCaptionWord& word, const CaptionRings* outline,
              const CaptionRings* hollow, const CaptionWordLook& look) {
    const double f = c.f;
    // y grows downward, so a positive lift moves the slot up, and the box, marker and bar placed
    // from it move along.
    const Rect r = word.rect.offsetBy(0, -look.lift * f);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();

    painter.save();
    painter.setOpacity(std::clamp(look.alpha, 0.0, 1.0));
    // Scales about the slot's centre, so a growing word spreads evenly instead of drifting right
    // and down.
    painter.translate(r.midX(), r.midY());
    painter.scale(look.scale, look.scale);
    painter.translate(-r.midX(), -r.midY());

    // A partly typed word is shaped anew from its first characters, drawn from the slot's left.
    const CaptionLine* line = &word.line;
    CaptionLine partial;
    CaptionRings partialOutline, partialHollow;
    if (look.reveal < 1) {
        const qsizetype n = word.text.size();
        // Rounds up and shows at least one unit: 0.4 of a 7-unit word is 2.8, so 3 are shown.
        const qsizetype shown = std::max<qsizetype>(qsizetype(std::ceil(look.reveal * double(n))), 1);
        partial = CaptionLine::make(word.text.left(shown), c.font);
        line = &partial;
        // The prepared bands belong to the full word, so a partial word needs its own, at the
        // widths make uses. They are rebuilt only where the caller passed bands.
        if (outline) outline = &(partialOutline = ringsOf(partial, 2 * c.k * f, c.glyphOutlines));
        if (hollow) hollow = &(partialHollow = ringsOf(partial, 0.06 * f, c.glyphOutlines));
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

    // Centres the text's own height in the slot: a height of 60 with ascent 40 and descent 10 puts
    // the baseline 5 + 40 = 45 below the top.
    const double baseline = y + (h - (line->ascent + line->descent)) / 2 + line->ascent;

    if (look.bar) {
        const double width = look.barFraction * (w + 0.1 * f);
        // Starting below the baseline by the outline's width plus a gap keeps the bar clear of the
        // outline there; centring on midX makes it grow both ways.
        painter.fillPath(roundedRect(r.midX() - width / 2, baseline + c.k * f + 0.06 * f, width, 0.16 * f, 0.07 * f),
                         qColor(*look.bar));
    }

    // From here on the origin is the left end of the baseline, as the glyph paths expect. The
    // parts above use canvas coordinates and must stay before this line.
    painter.translate(x, baseline);

    if (look.shadowCopy && outline) {
        // Hard 3D depth: copies of the outlined word stepping down and to the right, the
        // farthest first. Each copy is the word with its outline band in one colour.
        const double depth = 0.09 * f;
        // At font size 100 the depth is 9 and the step 1.5, giving six copies; at size 40 the
        // 1-pixel minimum leaves four, at 3.6, 2.6, 1.6 and 0.6.
        const double step = std::max(depth / 6, 1.0);
        QPointF offsets[16];
        int n = 0;
        const QPointF origin = painter.transform().map(QPointF(0, 0));
        // fillAsOne places copies in device pixels, so each step is mapped through the transform
        // and the mapped origin subtracted. The depth thus follows the page's scale.
        for (double o = depth; o > 0 && n < 16; o -= step) offsets[n++] = painter.transform().map(QPointF(o, o)) - origin;
        CaptionRings shape = *outline;
        // Adds the letters themselves, so that the inside of each letter is solid and not only its
        // band.
        shape.push_back(line->path);
        fillAsOne(painter, shape, *look.shadowCopy, nullptr, std::span(offsets, std::size_t(n)));
    }

    if (look.glow) {
        // A wide and a narrow blur add up to a halo that is brightest near the letters. The
        // glow-coloured letters drawn with them are covered by the fill at the end.
        const Shadow wide{0, 0, 0.5 * f, *look.glow}, narrow{0, 0, 0.22 * f, *look.glow};
        fill(painter, line->path, *look.glow, &wide);
        fill(painter, line->path, *look.glow, &narrow);
    }

    std::optional<Shadow> fillShadow;
    if (look.outline) {
        // A look without fill gets the thin hollow band, any other the wide one, whose inner half
        // the fill covers later.
        const CaptionRings* band = look.fill ? outline : hollow;
        if (band) {
            const Shadow shadow{0, 0.05 * f, 0.16 * f, RGBA{0, 0, 0, 0.55}};
            // With depth copies present the band casts no soft shadow.
            fillAsOne(painter, *band, *look.outline, look.shadowCopy ? nullptr : &shadow);
        }
    } else if (!look.glow && !look.box && c.style.preset != P::bubble) {
        // Without an outline the fill casts the shadow itself, unless a glow, a box or a bubble
        // already sets the word off.
        fillShadow = Shadow{0, 0.04 * f, 0.2 * f, RGBA{0, 0, 0, 0.6}};
    }
    if (look.fill) fill(painter, line->path, *look.fill, fillShadow ? &*fillShadow : nullptr);
    painter.restore();
}

// Pictures of a page's frames come in sizes rounded up, so an animating page reuses one buffer
// and the pool holds few sizes.
int bucket(double pixels) { return (int(std::ceil(pixels)) + 63) / 64 * 64; }

}  // namespace

PreparedCaptionPage PreparedCaptionPage::make(std::span<const CaptionWord> page, int firstIndex, const CaptionStyle& style,
                                              Size canvas, CaptionGlyphOutlines& glyphOutlines, const std::atomic_bool* stop) {
    PreparedCaptionPage prepared;
    prepared.layout = CaptionLayout::make(page, firstIndex, style, canvas, stop);
    prepared.canvas = canvas;
    // The partial page goes back with its flag set; draw and drawWords test that flag before using
    // it.
    if (prepared.layout.stopped) return prepared;
    const double f = prepared.layout.fontSize;
    const double k = CaptionMotion::outlineFactor(style.preset);
    // Adds one entry per word in layout order, because drawWords finds a word's bands by the same
    // index.
    const auto bands = [&](std::vector<CaptionRings>& into, double width) {
        into.reserve(prepared.layout.words.size());
        for (const PlacedCaptionWord& word : prepared.layout.words) {
            if (stopAsked(stop)) {
                prepared.layout.stopped = true;
                return;
            }
            into.push_back(ringsOf(word.line, width, glyphOutlines));
        }
    };
    // The width is twice the visible outline, since the fill hides the half inside the letter.
    if (drawsOutlines(style)) bands(prepared.outlines, 2 * k * f);
    // Idle words of this preset have no fill, so their band shows in full and is much thinner. The
    // wide bands above serve the filled active word.
    if (style.preset == P::outline && !prepared.layout.stopped) bands(prepared.hollow, 0.06 * f);
    return prepared;
}

// True when the two moments differ at most in the active word's look. The comparisons are exact,
// so the slightest change in page fade or scale counts as a difference.
bool CaptionMoment::othersMatch(const CaptionMoment& other) const {
    if (active != other.active || progress != other.progress || pageScale != other.pageScale ||
        looks.size() != other.looks.size())
        return false;
    for (std::size_t i = 0; i < looks.size(); ++i)
        if (int(i) != active && !(looks[i] == other.looks[i])) return false;
    return true;
}

void CaptionPainter::momentOf(const PreparedCaptionPage& page, std::span<const CaptionWord> words, double pageStart,
                              double t, const CaptionStyle& style, CaptionMoment& moment) {
    const CaptionLayout& layout = page.layout;
    moment.progress = CaptionMotion::pageProgress(t, pageStart);
    moment.pageScale = CaptionMotion::pageScale(style.preset, moment.progress);
    // The active word is the page's last word that has started.
    moment.active = -1;
    // Runs through the whole page without stopping, so the last started word wins; −1 stays when
    // none has started.
    for (std::size_t i = 0; i < layout.words.size(); ++i) {
        const std::size_t index = std::size_t(layout.words[i].index);
        if (index < words.size() && words[index].start <= t) moment.active = int(i);
    }
    // The caller's vector is reused, so every entry is overwritten below, including those of words
    // that are not drawn.
    moment.looks.resize(layout.words.size());
    for (std::size_t i = 0; i < layout.words.size(); ++i) {
        const PlacedCaptionWord& word = layout.words[i];
        // An index outside the given list makes the word invisible. A negative one turns into a
        // huge unsigned value and is caught here too.
        if (std::size_t(word.index) >= words.size()) {
            moment.looks[i] = CaptionWordLook{};
            moment.looks[i].drawn = false;
            continue;
        }
        moment.looks[i] = CaptionMotion::wordLook(style, words[std::size_t(word.index)], word.index, int(i) == moment.active,
                                                  t, moment.progress);
    }
}

// Fixes the part of the canvas a page's picture covers: the text block plus 0.8 font sizes on each
// side for effects, in whole pixels, cut to the canvas. blankPicture, drawWords and draw each call
// it and must get the same answer, since its corner is the picture's pixel (0, 0).
Rect CaptionPainter::pictureRect(const PreparedCaptionPage& page) {
    const CaptionLayout& layout = page.layout;
    if (layout.words.empty()) return {};
    const double f = layout.fontSize;
    const Rect grown = layout.bounds.insetBy(-0.8 * f, -0.8 * f);
    if (!isFinite(grown)) return {};
    const Rect B = grown.integral().intersection(Rect{0, 0, page.canvas.width, page.canvas.height}.integral());
    if (B.isEmpty()) return {};
    return B;
}

Frame CaptionPainter::blankPicture(const PreparedCaptionPage& page, FramePool& pool, bool cleared) {
    const Rect B = pictureRect(page);
    if (B.isEmpty()) return {};
    const int width = int(B.width()), height = int(B.height());
    // Rounds up to multiples of 64, so a width of 300 takes a 320-pixel buffer; the view then
    // trims it to the exact size.
    Frame buffer = pool.acquire(bucket(width), bucket(height));
    if (!buffer) return {};
    Frame frame = buffer.view(Rect{0, 0, double(width), double(height)});
    // A caller that passes false gets whatever the buffer held and must overwrite it.
    if (cleared) frame.clear();
    return frame;
}

// Draws the words from `from` up to but not including `to`. False means the work was stopped and
// the picture may be half painted; a page with nothing to show counts as success.
bool CaptionPainter::drawWords(const Frame& picture, const PreparedCaptionPage& page, const CaptionMoment& moment,
                               const CaptionStyle& style, int from, int to, bool withBubbles,
                               CaptionGlyphOutlines& glyphOutlines, const std::atomic_bool* stop) {
    const CaptionLayout& layout = page.layout;
    if (layout.stopped) return false;
    const Rect B = pictureRect(page);
    if (B.isEmpty() || picture.isNull()) return true;
    const double f = layout.fontSize;
    const double k = CaptionMotion::outlineFactor(style.preset);

    QImage image = picture.image();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on canvas coordinates can be used directly, as the picture's corner lies at B's
    // corner. Scale and lean then turn about the text block's centre.
    painter.translate(-B.x(), -B.y());
    const QPointF centre(layout.bounds.midX(), layout.bounds.midY());
    painter.translate(centre);
    painter.scale(moment.pageScale, moment.pageScale);
    // Comic lettering leans 3 degrees counter-clockwise.
    if (style.preset == P::comic) painter.rotate(-3.0);
    painter.translate(-centre);

    if (withBubbles && style.preset == P::bubble) {
        // One bubble per text line, filled at once so that touching bubbles merge.
        QPainterPath bubbles;
        // The default odd-even rule would leave a hole wherever two bubbles overlap.
        bubbles.setFillRule(Qt::WindingFill);
        for (const Rect& line : layout.lines)
            bubbles.addRoundedRect(QRectF(line.x() - 0.32 * f, line.y() + 0.02 * f, line.width() + 0.64 * f,
                                          line.height() - 0.04 * f),
                                   0.32 * f, 0.32 * f);
        painter.save();
        // Word looks carry the page's fade in their own alpha; the bubbles have no look, so they
        // take it here.
        painter.setOpacity(moment.progress);
        const Shadow shadow{0, 0.05 * f, 0.25 * f, RGBA{0, 0, 0, 0.3}};
        fill(painter, bubbles, style.highlight, &shadow);
        painter.restore();
    }

    const WordContext context{style, f, k, layout.font, glyphOutlines};
    // Limits the range to words that have both a layout and a look, so callers may pass a `to`
    // beyond the end.
    const int end = std::min(to, int(std::min(layout.words.size(), moment.looks.size())));
    for (int i = std::max(from, 0); i < end; ++i) {
        if (stopAsked(stop)) return false;
        const CaptionWordLook& look = moment.looks[std::size_t(i)];
        if (!look.drawn) continue;
        const std::size_t u = std::size_t(i);
        // Bands are missing altogether when the style needs none, so the index is checked before
        // use.
        drawWord(painter, context, layout.words[u], u < page.outlines.size() ? &page.outlines[u] : nullptr,
                 u < page.hollow.size() ? &page.hollow[u] : nullptr, look);
    }
    return true;
}

std::optional<CaptionPicture> CaptionPainter::draw(const PreparedCaptionPage& page, std::span<const CaptionWord> words,
                                                   double pageStart, double t, const CaptionStyle& style, FramePool& pool,
                                                   CaptionGlyphOutlines& glyphOutlines, const std::atomic_bool* stop) {
    if (page.layout.stopped) return std::nullopt;
    Frame frame = blankPicture(page, pool);
    // Also reached when the page lies wholly off the canvas or has no words, not only when no
    // buffer could be had.
    if (!frame) return std::nullopt;
    // Kept per thread so that the look list's memory is reused from frame to frame; momentOf
    // rewrites its contents each time.
    thread_local CaptionMoment moment;
    momentOf(page, words, pageStart, t, style, moment);
    if (!drawWords(frame, page, moment, style, 0, int(page.layout.words.size()), true, glyphOutlines, stop))
        return std::nullopt;
    return CaptionPicture{frame, pictureRect(page)};
}

}  // namespace tessary
