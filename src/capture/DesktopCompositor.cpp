/*
 * Paints a desktop canvas from back to front: backdrop, cameras below the card, the card with its
 * shadow and inset frame, then cameras above it. composeDesktop() and desktopLayers() both fill a
 * Pass and hand it to compose(), which leaves its results in the same Pass; the first paints
 * everything into one frame, the second can split cameras and card into layers of their own.
 * Pictures with rounded corners go through drawMasked(), while cut-out people are masked by the
 * segmenter instead. Intermediate pixels live in scratch buffers that later drawing overwrites, so
 * a result held there must be used before the next request.
 */
#include "capture/DesktopCompositor.h"

#include "layout/Layout.h"
#include "layout/Wallpapers.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/PersonSegmenter.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace tessary {

namespace {

// Fills the rounded rectangle when there is no screen or camera picture to show.
constexpr Color placeholderColor{0.1, 0.1, 0.11, 1};

// The part of the canvas, in a target's own pixels, that a canvas rectangle covers: whole pixels,
// clipped to the target.
Rect pixelBoundsIn(const Rect& canvasRect, const Frame& target, Point targetOrigin) {
    const Rect local = canvasRect.offsetBy(-targetOrigin.x, -targetOrigin.y).integral();
    return local.intersection(target.bounds());
}

// dst × src.alpha where the two overlap; `at` is src's position in dst.
void multiplyByAlpha(const Frame& dst, const Frame& src, Point at) {
    QImage d = dst.image();
    QPainter painter(&d);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(at.x, at.y), src.image());
}

// x / 255 rounded, for 0 <= x <= 255 * 255 * 2.
inline int div255(int x) {
    // Gives the rounded quotient without a division: 255 * 128 = 32640 becomes 32768, then (32768
    // + 128) >> 8 = 128.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Premultiplied source-over of `src` × the alpha of `mask` (placed at `maskAt` in src's pixels)
// × opacity onto dst at `at`, in one pass. For the thin bands around a masked picture, where a
// painter's set-up would cost more than the pixels.
void maskedOver(const Frame& src, const Frame& mask, Point maskAt, const Frame& dst, Point at, double opacity) {
    const int ox = int(std::lround(at.x)), oy = int(std::lround(at.y));
    const int mx = int(std::lround(maskAt.x)), my = int(std::lround(maskAt.y));
    // Opacity becomes a whole number from 0 to 255, so 0.5 turns into 128 and anything below about
    // 0.002 draws nothing.
    const int op = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (op == 0) return;
    // The loops run in src's pixels, limited to where src, mask and dst overlap. With src placed
    // at x = -10 in dst, ox is -10 and the first column is 10. Without an overlap the end is not
    // past the start and nothing is drawn.
    const int x0 = std::max({0, -ox, mx}), y0 = std::max({0, -oy, my});
    const int x1 = std::min({src.width(), dst.width() - ox, mx + mask.width()});
    const int y1 = std::min({src.height(), dst.height() - oy, my + mask.height()});
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* s = src.pixel(x0, y);
        const std::uint8_t* m = mask.pixel(x0 - mx, y - my);
        std::uint8_t* d = dst.pixel(x0 + ox, y + oy);
        for (int x = x0; x < x1; ++x, s += 4, m += 4, d += 4) {
            const int k = div255(m[3] * op);  // coverage × opacity, 0...255
            if (k == 0) continue;
            // Full coverage of an opaque pixel replaces the destination, so the blend can be
            // skipped.
            if (k == 255 && s[3] == 255) {
                std::memcpy(d, s, 4);
                continue;
            }
            // What remains of dst depends on the source alpha after coverage. For an opaque pixel
            // at k = 128, inverse is 127; a channel of 200 over 100 then gives (25600 + 12700) /
            // 255 = 150. Adding before the division rounds once per channel.
            const int inverse = 255 - div255(s[3] * k);
            for (int c = 0; c < 4; ++c) d[c] = std::uint8_t(div255(s[c] * k + d[c] * inverse));
        }
    }
}

// Premultiplied source-over of a large layer at a whole-pixel position, on the painter's
// vectorised blend (within one level of the exact formula), for the big soft layers.
void blendOver(const Frame& src, const Frame& dst, Point at, double opacity) {
    // Written as a negated comparison so that a NaN opacity is turned away too.
    if (src.isNull() || dst.isNull() || !(opacity > 0)) return;
    QImage d = dst.image();
    QPainter painter(&d);
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(QPointF(std::round(at.x), std::round(at.y)), src.image());
}

void compositeLayer(const PlacedLayer& layer, const Frame& target, Point targetOrigin, double opacity) {
    // Layers carry canvas positions, while a target may start elsewhere on the canvas, so its
    // origin is subtracted before drawing.
    if (layer.frame.isNull() || opacity <= 0) return;
    blendOver(layer.frame, target, layer.origin - targetOrigin, opacity);
}

// Draws `picture` (mirrored left-right when asked) into `drawn` (target pixels) of `target`.
void drawPicture(const Frame& picture, bool mirrored, const Frame& target, const Rect& drawn, double opacity, BlendMode mode) {
    if (mirrored) image::drawScaledMirrored(picture, picture.bounds(), target, drawn, opacity, mode);
    else image::drawScaled(picture, picture.bounds(), target, drawn, opacity, mode);
}

}  // namespace

// Everything one desktop canvas is drawn from.
struct DesktopCompositor::Pass {
    // Borrowed from the caller's layout or style, which must outlive the call to compose().
    const DesktopStyle* style = nullptr;
    Size canvas;
    // Pixels per design unit, with a shorter canvas side of 1080 as 1: a 3840 x 2160 canvas gives
    // 2.
    double unit = 1;
    Frame screen;  // may be null
    Framing screenFraming;
    Frame camera;         // may be null
    bool mirror = false;  // the camera is drawn mirrored left-right
    Framing cameraFraming;
    DesktopGeometry geometry;
    // Sends cameras above the card to a layer of their own and lets silence fade the cameras
    // marked for it.
    bool editor = false;
    double voiceLevel = 1;
    // Has an effect only together with `editor`.
    bool separateCard = false;
    // Out.
    Frame base;
    std::optional<PlacedLayer> cameraLayer;
    std::optional<PlacedLayer> card;
    Rect screenRect;
};

// The buffer grows to the largest width and height asked for so far and does not shrink: 800 x 100
// followed by 100 x 600 leaves 800 x 600. The view still holds earlier pixels, so callers must
// clear it or write all of it. A side of zero or less gives a null frame.
Frame DesktopCompositor::Scratch::take(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    if (buffer.isNull() || buffer.width() < width || buffer.height() < height)
        buffer = Frame::allocate(std::max(width, buffer.width()), std::max(height, buffer.height()));
    return buffer.view(Rect(0, 0, width, height));
}

DesktopCompositor::DesktopCompositor(std::shared_ptr<PersonSegmenter> segmenter)
    : m_segmenter(segmenter ? std::move(segmenter) : PersonSegmenter::create()),
      m_outputs(FramePool::create("desktop-layers", 3)) {}

DesktopCompositor::~DesktopCompositor() = default;

// Both rectangles come in the coordinates that layerOrigin is given in, and are moved into the
// layer's own pixels here. Clearing, letterbox fill and picture must follow in this order, as each
// covers part of the one before.
void DesktopCompositor::placeInto(const Frame& picture, bool mirrored, const Rect& rect, const Rect& placed,
                                  const Frame& layer, Point layerOrigin) {
    const Rect drawn = placed.offsetBy(-layerOrigin.x, -layerOrigin.y);
    const Rect bounds = layer.bounds();
    // The layer is reused memory. Clearing can be skipped when the picture covers it completely,
    // since the copy below then replaces each old pixel.
    if (drawn.intersection(bounds) != bounds) layer.clear();
    // The one-pixel tolerance keeps rounding in the placement from counting as a letterbox.
    if (m_letterboxFill && (placed.width() < rect.width() - 1 || placed.height() < rect.height() - 1))
        m_letterboxFill(picture, rect.offsetBy(-layerOrigin.x, -layerOrigin.y), bounds, layer);
    // Copy mode lets transparent parts of a cut-out person replace old pixels instead of leaving
    // them visible.
    drawPicture(picture, mirrored, layer, drawn, 1, BlendMode::copy);
}

// Splits the rounded rectangle into a solid middle, drawn directly, and up to four bands around it
// that pass through the mask. Every piece uses the same `placed` rectangle, shifted to its own
// origin, so the picture lines up across the seams.
void DesktopCompositor::drawMasked(const Frame& picture, bool mirrored, const Rect& rect, double radius,
                                   const Framing& framing, double opacity, const Frame& target, Point targetOrigin,
                                   Scratch& scratch) {
    if (!isDrawable(rect, radius) || !std::isfinite(opacity)) return;
    const Rect bounds = pixelBoundsIn(rect, target, targetOrigin);
    const PlacedLayer m = mask(rect, radius);  // asked for once per drawing, as the caches count
    if (bounds.isEmpty() || m.frame.isNull()) return;
    opacity = std::min(opacity, 1.0);
    // From here on rectangles are in target pixels; `rect` and the mask's origin stay in canvas
    // pixels.
    const Rect local = rect.standardized().offsetBy(-targetOrigin.x, -targetOrigin.y);
    const Rect placed = picture.isNull()
                            ? Rect()
                            : Framer::place(picture.size(), rect, framing).rect().offsetBy(-targetOrigin.x, -targetOrigin.y);

    // Where the rounded mask is wholly opaque (whole pixels inside the straight edges, below and
    // above the rounded corners) the picture is drawn straight onto the target; only the bands
    // around it go through the mask. Equal to masking the whole picture, at a fraction of the
    // work for a large card.
    const double rad = std::clamp(radius, 0.0, std::min(local.width(), local.height()) / 2);
    const double sx0 = std::ceil(local.minX()), sx1 = std::floor(local.maxX());
    // The straight part begins one radius in from the top and bottom: a card from y = 50 to 350
    // with radius 20 is solid from 70 to 330. Rounding inward keeps partly covered edge pixels out
    // of it.
    const double sy0 = std::ceil(local.minY() + rad), sy1 = std::floor(local.maxY() - rad);
    // A circle has no such part. At 200 x 200 with radius 100, sy0 equals sy1, `solid` is empty
    // and the whole shape goes through the mask.
    Rect solid = sx1 > sx0 && sy1 > sy0 ? Rect(sx0, sy0, sx1 - sx0, sy1 - sy0).intersection(bounds) : Rect();
    const bool letterboxed = !picture.isNull() && m_letterboxFill &&
                             (placed.width() < local.width() - 1 || placed.height() < local.height() - 1);
    if (!solid.isEmpty() && !letterboxed) {
        // Drawing into a view confines the picture to the solid part, although `placed` may reach
        // far outside it when zoomed.
        const Frame view = target.view(solid);
        if (picture.isNull())
            image::fillRect(view, view.bounds(), {placeholderColor.r, placeholderColor.g, placeholderColor.b, opacity},
                            BlendMode::over);
        else drawPicture(picture, mirrored, view, placed.offsetBy(-solid.x(), -solid.y()), opacity, BlendMode::over);
    } else if (!solid.isEmpty()) {
        // Letterboxed: the fill and the picture are drawn together, then faded onto the target.
        Frame layer = scratch.take(int(solid.width()), int(solid.height()));
        // Fading fill and picture one after the other would let the fill shine through a
        // half-transparent picture, so they are joined at full strength first.
        placeInto(picture, mirrored, local, placed, layer, solid.origin);
        blendOver(layer, target, solid.origin, opacity);
    } else {
        // An empty solid at the top left corner of the bounds makes the second piece below cover
        // the whole bounds, while the other three have no height.
        solid = Rect(bounds.x(), bounds.y(), 0, 0);
    }

    // Top and bottom bands span the full width, and the side bands fill only the height between
    // them. The pieces must not overlap, or a translucent card would be blended twice there.
    const Rect pieces[4] = {
        Rect(bounds.minX(), bounds.minY(), bounds.width(), solid.minY() - bounds.minY()),
        Rect(bounds.minX(), solid.maxY(), bounds.width(), bounds.maxY() - solid.maxY()),
        Rect(bounds.minX(), solid.minY(), solid.minX() - bounds.minX(), solid.height()),
        Rect(solid.maxX(), solid.minY(), bounds.maxX() - solid.maxX(), solid.height()),
    };
    const Point maskAt = m.origin - targetOrigin;
    for (const Rect& piece : pieces) {
        if (piece.width() <= 0 || piece.height() <= 0) continue;
        Frame layer = scratch.take(int(piece.width()), int(piece.height()));
        if (picture.isNull()) image::fill(layer, placeholderColor);
        else placeInto(picture, mirrored, local, placed, layer, piece.origin);
        // The mask's position is made relative to the piece, because the layer's first pixel is
        // the piece's corner.
        maskedOver(layer, m.frame, maskAt - piece.origin, target, piece.origin, opacity);
    }
}

// Draws one camera either as a cut-out person, without rounded mask or shadow, or as a rounded
// picture with its shadow beneath. `opacity` is final: the caller has already worked in alpha,
// silence and position above the card.
void DesktopCompositor::drawCamera(Pass& pass, const CameraPlacement& p, double opacity, const Frame& target,
                                   Point targetOrigin) {
    Framing framing = pass.cameraFraming;
    if (p.zoom > 1.001 || std::abs(p.shift) > 0.001) {
        // The placement's shift is added to the chosen focus and held inside the picture: 0.5 +
        // 0.2 gives 0.7, but 0.9 + 0.2 stops at 1.
        framing.focus.x = std::clamp(framing.focus.x + p.shift, 0.0, 1.0);
        // The two zooms multiply, with the chosen one counted as at least 1: 1.5 * 1.2 gives 1.8,
        // and 1.5 * 0.8 gives 1.5.
        framing.zoom = p.zoom * std::max(framing.zoom, 1.0);
    }
    if (!isDrawable(p.rect, p.radius)) return;
    if (p.cutout) {
        // No placeholder is drawn here, unlike for a rounded camera.
        if (pass.camera.isNull()) return;
        // The person lies in m_person, so taking m_cameraLayer below does not overwrite it.
        const Frame person = personOnly(pass.camera);
        const Rect local = pixelBoundsIn(p.rect, target, targetOrigin);
        if (local.isEmpty()) return;
        Frame layer = m_cameraLayer.take(int(local.width()), int(local.height()));
        const Rect rect = p.rect.offsetBy(-targetOrigin.x, -targetOrigin.y);
        const Rect placed = Framer::place(person.size(), rect, framing).rect();
        placeInto(person, pass.mirror, rect, placed, layer, local.origin);
        blendOver(layer, target, local.origin, opacity);
        return;
    }
    if (p.shadow > 0.01)
        compositeLayer(shadow(p.rect, p.radius, pass.unit, *pass.style), target, targetOrigin, opacity * p.shadow);
    drawMasked(pass.camera, pass.mirror, p.rect, p.radius, framing, opacity, target, targetOrigin, m_cameraLayer);
}

// The shadow and inset frame are made from the outer rectangle, so they must come before it is
// shrunk for the screen picture. The returned rect and radius are the ones the picture is drawn
// with.
DesktopCompositor::CardParts DesktopCompositor::cardParts(Pass& pass) {
    const DesktopGeometry& g = pass.geometry;
    CardParts parts;
    parts.rect = g.screen;
    parts.radius = g.screenRadius;
    parts.alpha = std::min(g.screenAlpha, 1.0);
    if (g.screenShadow > 0.01) {
        parts.shadow = shadow(parts.rect, parts.radius, pass.unit, *pass.style);
        parts.shadowOpacity = parts.alpha * g.screenShadow;
    }
    if (g.inset) {
        parts.inset = insetFrame(parts.rect, parts.radius);
        // The border is 10 units wide but at least 4 pixels. At unit 1, an 800 x 500 card with
        // radius 24 leaves 780 x 480 with radius 18; at unit 0.25 the border is 4 rather than 2.5.
        const double f = std::max(10 * pass.unit, 4.0);
        parts.rect = parts.rect.insetBy(f, f);
        parts.radius = std::max(parts.radius - 0.6 * f, 0.0);
    }
    return parts;
}

// Rebuilds the combined picture only when a part differs from last time. Parts are compared by
// memory address and placement, not by pixels, so callers must pass kept pictures whose contents
// no longer change.
void DesktopCompositor::drawGround(const Frame& background, const CardParts& card, const Frame& target) {
    Ground& g = m_ground;
    const bool same = !g.picture.isNull() && g.picture.width() == target.width() && g.picture.height() == target.height() &&
                      g.background.sharesMemoryWith(background) && g.background.data() == background.data() &&
                      g.shadow.frame.data() == card.shadow.frame.data() && g.shadow.origin == card.shadow.origin &&
                      g.shadowOpacity == card.shadowOpacity && g.inset.frame.data() == card.inset.frame.data() &&
                      g.inset.origin == card.inset.origin && g.insetOpacity == card.alpha;
    if (!same) {
        if (g.picture.isNull() || g.picture.width() != target.width() || g.picture.height() != target.height())
            g.picture = Frame::allocate(target.width(), target.height());
        image::copy(background, g.picture);
        compositeLayer(card.shadow, g.picture, {0, 0}, card.shadowOpacity);
        compositeLayer(card.inset, g.picture, {0, 0}, card.alpha);
        // The parts are held, so their memory (compared above) cannot be reused for others.
        g.background = background;
        g.shadow = card.shadow;
        g.shadowOpacity = card.shadowOpacity;
        g.inset = card.inset;
        g.insetOpacity = card.alpha;
    }
    // The target gets a copy because the screen and cameras are painted over it next.
    image::copy(g.picture, target);
}

// Takes a shortcut for a steady canvas with the card in the same layer and no camera below it.
// Otherwise it paints each part in order. On every path the base is first copied over or cleared,
// so it may arrive with old pixels.
void DesktopCompositor::compose(Pass& pass) {
    const DesktopGeometry& g = pass.geometry;
    const Frame& canvas = pass.base;
    bool backgroundKept = false;
    const Frame background = backdrop(*pass.style, pass.canvas, &backgroundKept);

    auto visible = [](const CameraPlacement& p, double a) { return a > 0.01 && p.rect.width() > 2 && p.rect.height() > 2; };
    auto silenceFactor = [&](const CameraPlacement& p) { return pass.editor && p.hidesInSilence ? pass.voiceLevel : 1.0; };
    // A camera below the card is drawn at its full alpha, whatever `above` says. With `above` at
    // 0.4 it appears here and again over the card at 0.4 of that alpha, so it fades in over the
    // card while it moves up.
    auto underOpacity = [&](const CameraPlacement& p) { return p.alpha * silenceFactor(p); };

    bool anyUnder = false;
    for (const CameraPlacement& p : g.cameras)
        if (p.above < 0.999 && visible(p, underOpacity(p))) anyUnder = true;
    const bool cardVisible = g.screenAlpha > 0.01 && g.screen.width() > 2 && g.screen.height() > 2;
    const bool separate = pass.editor && pass.separateCard;

    // Stands when no card is drawn; otherwise it becomes the smaller rectangle inside the inset
    // frame.
    pass.screenRect = g.screen;
    // backgroundKept matters because a backdrop in scratch memory could have the same address as
    // before with new contents, which drawGround() would take for unchanged.
    if (cardVisible && !separate && !anyUnder && backgroundKept && !background.isNull()) {
        // A steady frame: the backdrop with the card's shadow and frame is one kept picture.
        const CardParts card = cardParts(pass);
        // The shadow and inset frame need the same guarantee. Until both are kept, they are
        // composited afresh on each request.
        if (isKept(card.shadow) && isKept(card.inset)) {
            drawGround(background, card, canvas);
            drawMasked(pass.screen, false, card.rect, card.radius, pass.screenFraming, card.alpha, canvas, {0, 0},
                       m_screenLayer);
            pass.screenRect = card.rect;
            drawCamerasOver(pass);
            return;
        }
        image::copy(background, canvas);
        drawCard(pass, card, canvas, {0, 0});
        pass.screenRect = card.rect;
        drawCamerasOver(pass);
        return;
    }

    if (background.isNull()) canvas.clear();
    else image::copy(background, canvas);
    for (const CameraPlacement& p : g.cameras) {
        if (!(p.above < 0.999)) continue;
        const double a = underOpacity(p);
        if (visible(p, a)) drawCamera(pass, p, a, canvas, {0, 0});
    }
    if (cardVisible) {
        const CardParts card = cardParts(pass);
        if (separate) {
            // The separate card gets 30 % more room on each side, so a shadow or a later turn is
            // not cut off at the canvas edge. A 1920 x 1080 canvas gives 3072 x 1728 starting at
            // (-576, -324), the same area that turned() accepts.
            const Rect enlarged = Rect(0, 0, pass.canvas.width, pass.canvas.height)
                                      .insetBy(-0.3 * pass.canvas.width, -0.3 * pass.canvas.height)
                                      .integral();
            Frame cardFrame = m_outputs->acquire(enlarged.size);
            // Pool frames are cleared before use, as the drawing covers only part of them.
            cardFrame.clear();
            drawCard(pass, card, cardFrame, enlarged.origin);
            pass.card = PlacedLayer{cardFrame, enlarged.origin};
        } else {
            drawCard(pass, card, canvas, {0, 0});
        }
        pass.screenRect = card.rect;
    }
    drawCamerasOver(pass);
}

// The shadow goes down first, then the inset frame, then the screen picture inside it.
// drawGround() bakes in the first two in the same order, so a change here must be made there as
// well.
void DesktopCompositor::drawCard(Pass& pass, const CardParts& card, const Frame& target, Point targetOrigin) {
    compositeLayer(card.shadow, target, targetOrigin, card.shadowOpacity);
    compositeLayer(card.inset, target, targetOrigin, card.alpha);
    drawMasked(pass.screen, false, card.rect, card.radius, pass.screenFraming, card.alpha, target, targetOrigin,
               m_screenLayer);
}

void DesktopCompositor::drawCamerasOver(Pass& pass) {
    Frame over;
    for (const CameraPlacement& p : pass.geometry.cameras) {
        if (!(p.above > 0.001)) continue;
        // `above` scales the opacity here, and silence counts only in the editor: above 0.5, alpha
        // 0.8 and voice level 0.5 give 0.2.
        const double a = p.above * p.alpha * (pass.editor && p.hidesInSilence ? pass.voiceLevel : 1.0);
        if (!(a > 0.01 && p.rect.width() > 2 && p.rect.height() > 2)) continue;
        if (!pass.editor) {
            drawCamera(pass, p, a, pass.base, {0, 0});
            continue;
        }
        // One layer serves all cameras above the card and is acquired at the first visible one, so
        // cameraLayer stays empty when there is none.
        if (over.isNull()) {
            over = m_outputs->acquire(pass.canvas);
            over.clear();
        }
        drawCamera(pass, p, a, over, {0, 0});
    }
    if (!over.isNull()) pass.cameraLayer = PlacedLayer{over, {0, 0}};
}

// `editor` stays false, so cameras above the card land in dst too, no separate card is made and
// silence has no effect.
void DesktopCompositor::composeDesktop(const Layout& layout, const Frame& camera, const Frame& screen, const Frame& dst) {
    if (dst.isNull()) return;
    Pass pass;
    pass.style = &layout.desktop;
    pass.canvas = dst.size();
    pass.unit = std::min(pass.canvas.width, pass.canvas.height) / 1080;
    pass.screen = screen;
    pass.screenFraming = layout.screen;
    pass.cameraFraming = layout.camera;
    pass.camera = camera;
    pass.mirror = layout.mirrorCamera && !camera.isNull();
    // Without a screen the card is laid out for a 16:10 picture, and without a camera the bubble
    // for 16:9.
    const Size content = screen.isNull() ? Size{16, 10} : screen.size();
    const double aspect = camera.isNull() ? 16.0 / 9.0 : camera.width() / std::max(double(camera.height()), 1.0);
    pass.geometry = DesktopGeometry::base(layout.desktop, pass.canvas, content, aspect);
    pass.base = dst;
    compose(pass);
}

DesktopLayers DesktopCompositor::desktopLayers(const DesktopStyle& style, Size canvas, const Frame& screen,
                                               const Framing& screenFraming, const Frame& camera, const Framing& cameraFraming,
                                               bool mirror, const std::optional<DesktopGeometry>& geometry,
                                               double voiceLevel, bool separateCard) {
    DesktopLayers layers;
    if (canvas.isEmpty()) return layers;
    Pass pass;
    pass.style = &style;
    // Rounded up front so that the unit, the geometry and the layer frames agree on one size.
    pass.canvas = {std::round(canvas.width), std::round(canvas.height)};
    pass.unit = std::min(pass.canvas.width, pass.canvas.height) / 1080;
    pass.screen = screen;
    pass.screenFraming = screenFraming;
    pass.cameraFraming = cameraFraming;
    pass.camera = camera;
    pass.mirror = mirror && !camera.isNull();
    pass.editor = true;
    pass.voiceLevel = std::clamp(voiceLevel, 0.0, 1.0);
    pass.separateCard = separateCard;
    // A given geometry is used as it is, in canvas pixels; the screen and camera sizes shape only
    // the base arrangement.
    if (geometry) {
        pass.geometry = *geometry;
    } else {
        const Size content = screen.isNull() ? Size{16, 10} : screen.size();
        const double aspect = camera.isNull() ? 16.0 / 9.0 : camera.width() / std::max(double(camera.height()), 1.0);
        pass.geometry = DesktopGeometry::base(style, pass.canvas, content, aspect);
    }
    pass.base = m_outputs->acquire(pass.canvas);
    compose(pass);
    layers.base = pass.base;
    layers.camera = pass.cameraLayer;
    layers.screenRect = pass.screenRect;
    layers.card = pass.card;
    return layers;
}

// MARK: - Turn and cut-out

PlacedLayer DesktopCompositor::turned(const PlacedLayer& picture, const DesktopGeometry& geometry, Size canvas) {
    const Tilt& tilt = geometry.tilt;
    if (tilt.isNone() || picture.frame.isNull() || canvas.isEmpty()) return picture;
    const double W = canvas.width, H = canvas.height;
    // The turn pivots on the centre of the card, not of the canvas.
    const Point center = geometry.screen.center();
    // The viewing distance follows the longer side, 2880 pixels for a 1920 x 1080 canvas, so a
    // tilt looks equally strong at any size.
    const double distance = 1.5 * std::max(W, H);
    // The area that turns: the canvas enlarged by 30 % on every side (where a separate card lives).
    const Rect area = Rect(0, 0, W, H).insetBy(-0.3 * W, -0.3 * H);
    // The picture's own corners, in canvas pixels, through the projection.
    const Rect own(picture.origin, picture.frame.size());
    const Rect source = own.intersection(area);
    if (source.isEmpty()) return picture;
    // The crop is moved from canvas pixels into the frame's own, since the layer may start at a
    // negative origin.
    const Frame cropped = picture.frame.view(source.offsetBy(-own.x(), -own.y()));
    const Rect s(source.origin, cropped.size());
    // The corners run clockwise from the top left, matching the corners of the cropped picture.
    const std::array<Point, 4> quad = {tilt.project({s.minX(), s.minY()}, center, distance),
                                       tilt.project({s.maxX(), s.minY()}, center, distance),
                                       tilt.project({s.maxX(), s.maxY()}, center, distance),
                                       tilt.project({s.minX(), s.maxY()}, center, distance)};
    Frame out = Frame::allocate(int(W), int(H));
    if (out.isNull()) return picture;
    image::warpPerspective(cropped, out, quad, BlendMode::copy);
    return {out, {0, 0}};
}

void DesktopCompositor::applyPersonMask(const Frame& picture, const Frame& mask, const Frame& dst) {
    if (picture.isNull() || mask.isNull() || dst.isNull()) return;
    // The mask scaled to the picture, softened at its edge.
    Frame scaled = Frame::allocate(picture.width(), picture.height());
    image::drawScaled(mask, scaled, scaled.bounds(), 1, BlendMode::copy);
    image::gaussianBlur(scaled, scaled, 1.5);
    // `dst` may be the picture itself, in which case it is masked in place.
    if (!picture.sharesMemoryWith(dst) || picture.data() != dst.data()) image::copy(picture, dst);
    multiplyByAlpha(dst, scaled, {0, 0});
}

// A missing or empty mask returns the input frame itself, not a copy. Otherwise the result is a
// view of m_person, which the next masked picture overwrites.
Frame DesktopCompositor::personOnly(const Frame& picture) {
    if (picture.isNull()) return picture;
    const Frame mask = m_segmenter->mask(picture);
    if (mask.isNull() || mask.width() <= 0 || mask.height() <= 0) return picture;
    Frame out = m_person.take(picture.width(), picture.height());
    applyPersonMask(picture, mask, out);
    return out;
}

}  // namespace tessary
