/*
 * Draws the mouse pointer pictures of a cursor style at 8 pixels per point and keeps them, with a
 * disc and a ring picture, for as long as the renderer lives. A request takes the state's lock;
 * the first one for a style goes through prepareLocked() and makePictures() to the drawing
 * functions, whose canvases become frames in finish() and land in a map keyed by style and kind.
 * Later requests are plain lookups, and a kind without a picture gets the style's arrow. The disc
 * and ring are made by the same preparation, so effects() has nothing to return before a style has
 * been prepared or asked for.
 */
#include "capture/CursorRenderer.h"

#include "platform/cursors/SystemCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numbers>
#include <set>
#include <utility>

namespace tessary {

// Everything a renderer keeps, for as long as it lives.
struct CursorRenderer::State {
    std::mutex lock;  // guards every field below
    // The second half of the key is the CursorKind as a byte. A kind that could not be drawn has
    // no entry, which is what sends the lookup on to the arrow.
    std::map<std::pair<CursorStyle, std::uint8_t>, Picture> pictures;
    // A style stays in here even when its drawing failed, so a failure costs one attempt and not
    // one per frame.
    std::set<CursorStyle> attempted;  // styles drawn (or tried); never drawn twice
    std::optional<CursorRenderer::Effects> effects;
    // The theme's pointer pictures, read on first use (outer optional: read yet).
    std::array<std::optional<std::optional<SystemCursorImage>>, 3> systemImages;
};

namespace {

using Picture = CursorRenderer::Picture;
using RendererState = CursorRenderer::State;
constexpr double kPixelsPerPoint = CursorRenderer::pixelsPerPoint;

QColor srgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
QColor grey(double white, double alpha) { return srgb(white, white, white, alpha); }

const QColor purple = srgb(0.45, 0.40, 1.00);
const QColor cartoonFill = srgb(1.00, 0.80, 0.26);
const QColor cartoonInk = srgb(0.13, 0.11, 0.30);

// A shadow as a drawing context sets it: offsets and blur in pixels of the bitmap; a negative
// vertical offset puts the shadow below the shape.
struct Shadow {
    // Multiplies the blurred coverage: with 0.4, a fully covered pixel of 255 gives a shadow alpha
    // of 102.
    double alpha = 0;
    double dx = 0;
    double dy = 0;
    double blur = 0;
};

// A transparent bitmap of 8 pixels per point, rounded up per axis. Null when it cannot be made.
QImage makeCanvas(Size points) {
    // A partial pixel gets a whole one: 24.6 points make 196.8, so 197 pixels. The small
    // subtraction keeps a product that rounding error lifted just above a whole number from
    // gaining an extra column.
    const int width = int(std::ceil(points.width * kPixelsPerPoint - 1e-9));
    const int height = int(std::ceil(points.height * kPixelsPerPoint - 1e-9));
    if (width <= 0 || height <= 0) return {};
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::transparent);
    return canvas;
}

// A painter that draws in points, origin top left, y downward.
void usePoints(QPainter& painter, bool antialiased = true) {
    // Callers whose edges fall on whole pixels pass false and get hard edges.
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The scale applies to pen widths as well: a pen of 3.6 points draws 28.8 pixels wide.
    painter.scale(kPixelsPerPoint, kPixelsPerPoint);
}

// Runs `draw` (in points) onto `canvas` with `shadow` cast by everything it draws, as one layer:
// the blurred shadow first, then the drawing over it.
template <typename Draw>
void drawWithShadow(QImage& canvas, const Shadow& shadow, Draw&& draw) {
    // Drawing into a layer of its own makes overlapping shapes cast one common shadow. The layer
    // is as large as the canvas, so a shadow is cut off at the canvas edge; callers leave a margin
    // around their shape for it.
    QImage layer(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The scope ends the painter before the layer's pixels are read through OpenCV below.
        QPainter painter(&layer);
        usePoints(painter);
        draw(painter);
    }
    // A view of the layer's own memory, not a copy, so the layer must outlive it. The row stride
    // comes from Qt, which may pad rows.
    cv::Mat layerMat(layer.height(), layer.width(), CV_8UC4, layer.bits(), std::size_t(layer.bytesPerLine()));
    cv::Mat alpha;
    cv::extractChannel(layerMat, alpha, 3);
    cv::Mat blurred;
    const double sigma = shadow.blur / 2;  // a shadow blur is about two standard deviations
    // The empty kernel size lets OpenCV derive it from sigma; a blur of 17.6 gives a sigma of 8.8
    // pixels. The constant border counts everything outside the layer as transparent, so the
    // shadow fades out towards the edge instead of being fed by repeated edge pixels.
    if (sigma > 0) cv::GaussianBlur(alpha, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
    else blurred = alpha;
    blurred.convertTo(blurred, CV_8U, shadow.alpha);

    // Black shadow: premultiplied colour stays zero, only alpha is set.
    QImage shade(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    // Needed because insertChannel() below writes the alpha channel alone; the colour channels
    // must already be zero.
    shade.fill(Qt::transparent);
    cv::Mat shadeMat(shade.height(), shade.width(), CV_8UC4, shade.bits(), std::size_t(shade.bytesPerLine()));
    cv::insertChannel(blurred, shadeMat, 3);

    // This painter is not scaled to points, since the offsets are in pixels. What the canvas
    // already holds stays underneath the shadow.
    QPainter painter(&canvas);
    // The sign flips because Qt's y axis points down: a dy of -6.4 moves the shadow 6.4 pixels, or
    // 0.8 points, lower.
    painter.drawImage(QPointF(shadow.dx, -shadow.dy), shade);
    painter.drawImage(QPointF(0, 0), layer);
}

// Packs a finished canvas with its size and hot spot, both in points. A frame that could not be
// made yields nothing, which callers pass on as a missing picture.
std::optional<Picture> finish(const QImage& canvas, Size size, Point hotSpot) {
    Frame frame = Frame::fromImage(canvas);
    if (!frame) return std::nullopt;
    return Picture{frame, size, hotSpot};
}

// The points are relative to the arrow's tip at (0, 0); the margin moves the whole outline right
// and down, so the tip ends up at (margin, margin).
QPainterPath arrowPath(std::initializer_list<Point> points, double margin) {
    QPainterPath path;
    bool first = true;
    for (Point p : points) {
        if (first) path.moveTo(p.x + margin, p.y + margin);
        else path.lineTo(p.x + margin, p.y + margin);
        first = false;
    }
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Seven corners, clockwise or not being irrelevant to the fill: the tip, the left edge, the notch,
// the tail's two lower corners, and the way back to the right barb.
QPainterPath standardOutline(double margin) {
    return arrowPath({{0, 0}, {0, 16.5}, {3.9, 12.8}, {6.6, 19.2}, {9.2, 18.1}, {6.6, 11.9}, {11.8, 11.9}}, margin);
}
// The largest x and y of the outline above. The canvas size is derived from it, so it must change
// along with the points.
constexpr Size standardExtent{11.8, 19.2};

QPainterPath taillessOutline(double margin) { return arrowPath({{0, 0}, {0, 17.5}, {5, 12.9}, {12.4, 12.4}}, margin); }
constexpr Size taillessExtent{12.4, 17.5};

// An arrow in two colours. The body is filled over the inner half of the edge stroke, so only half
// of edgeWidth shows: 3.6 leaves a rim of 1.8 points. The margin has to hold that rim and the
// shadow.
struct TwoTone {
    bool tailless;
    double margin;
    QColor edge;
    double edgeWidth;
    QColor body;
    Shadow shadow;
};

std::optional<Picture> twoToneArrow(const TwoTone& spec) {
    const Size extent = spec.tailless ? taillessExtent : standardExtent;
    const double m = spec.margin;
    // With a margin of 4 the standard arrow gets 12 + 8 by 20 + 8 points, a canvas of 160 × 224
    // pixels.
    const Size size{std::ceil(extent.width) + 2 * m, std::ceil(extent.height) + 2 * m};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    const QPainterPath path = spec.tailless ? taillessOutline(m) : standardOutline(m);
    drawWithShadow(canvas, spec.shadow, [&](QPainter& painter) {
        painter.setPen(QPen(spec.edge, spec.edgeWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        // The inside is filled too, so that the shadow is that of the solid arrow and not of a
        // hollow line.
        painter.setBrush(spec.edge);
        painter.drawPath(path);
    });
    QPainter painter(&canvas);
    usePoints(painter);
    painter.fillPath(path, spec.body);
    // Ended by hand because the painter is still in scope when finish() reads the canvas.
    painter.end();
    // Half a point inside the outline's tip on both axes: a margin of 4 gives (4.5, 4.5).
    return finish(canvas, size, {m + 0.5, m + 0.5});
}

// In pixels: 0.8 points down with a blur of 2.2 points.
const Shadow arrowShadow{0.4, 0, -6.4, 17.6};

std::optional<Picture> hollowArrow() {
    const Size size{20, 28};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    const QPainterPath path = standardOutline(4);
    {
        QPainter painter(&canvas);
        usePoints(painter);
        painter.fillPath(path, grey(1, 0.18));
    }
    drawWithShadow(canvas, {0.4, 0, -4.8, 14.4}, [&](QPainter& painter) {
        painter.strokePath(path, QPen(grey(0, 0.9), 3.4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    });
    QPainter painter(&canvas);
    usePoints(painter);
    painter.strokePath(path, QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.end();
    return finish(canvas, size, {4.5, 4.5});
}

std::optional<Picture> pixelArrow() {
    // One string per row of cells: X is black, o is white and a dot is left transparent. Rows end
    // at their last painted cell, so their lengths differ.
    static constexpr std::array<const char*, 17> rows = {"X",           "XX",      "XoX",      "XooX",      "XoooX",
                                                         "XooooX",      "XoooooX", "XooooooX", "XoooooooX", "XooooooooX",
                                                         "XoooooXXXXX", "XooXooX", "XoX.XooX", "XX..XooX",  "X....XooX",
                                                         ".....XooX",   "......XX"};
    // Eleven cells across and seventeen down at 1.25 points, plus 3 points on every side: 13.75 +
    // 6 and 21.25 + 6. A change to the rows has to be carried over here.
    const Size size{19.75, 27.25};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    QPainter painter(&canvas);
    // A cell is exactly 10 pixels and the margin 24, so cell borders fall on whole pixels and need
    // no smoothing.
    usePoints(painter, false);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; rows[r][c] != '\0'; ++c) {
            const char cell = rows[r][c];
            if (cell == '.') continue;
            painter.fillRect(QRectF(3 + 1.25 * double(c), 3 + 1.25 * double(r), 1.25, 1.25),
                             cell == 'X' ? Qt::black : Qt::white);
        }
    }
    painter.end();
    // The middle of the first cell: 3 points of margin plus half of 1.25.
    return finish(canvas, size, {3.625, 3.625});
}

std::optional<Picture> crosshair() {
    const Size size{26, 26};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    QPainterPath path;
    path.moveTo(4, 13);
    path.lineTo(22, 13);
    path.moveTo(13, 4);
    path.lineTo(13, 22);
    // The round caps reach 2 points past the ends, so the dark cross spans 2 to 24 of the 26
    // points. The narrower white cross over it leaves a dark rim of 1.1 points.
    drawWithShadow(canvas, {0.35, 0, -4.8, 14.4}, [&](QPainter& painter) {
        painter.strokePath(path, QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    });
    QPainter painter(&canvas);
    usePoints(painter);
    painter.strokePath(path, QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.end();
    return finish(canvas, size, {13, 13});
}

std::optional<Picture> dot() {
    const Size size{22, 22};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    drawWithShadow(canvas, {0.35, 0, -4.8, 16}, [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey(0.15, 0.55));
        painter.drawEllipse(QRectF(3, 3, 16, 16));
    });
    QPainter painter(&canvas);
    usePoints(painter);
    painter.setPen(QPen(grey(1, 0.95), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the ellipse, so a width of 2 reaches from 3 to 19 points, and the
    // ring's outer edge meets that of the dark disc.
    painter.drawEllipse(QRectF(4, 4, 14, 14));
    painter.end();
    return finish(canvas, size, {11, 11});
}

std::optional<Picture> bead() {
    const Size size{19, 19};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    drawWithShadow(canvas, {0.45, 0, -6.4, 17.6}, [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey(0.1, 0.9));
        painter.drawEllipse(QRectF(4, 4, 11, 11));
    });
    QPainter painter(&canvas);
    usePoints(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // A radius of 4.2 over the dark 5.5 leaves a rim of 1.3 points around the same centre, which
    // is also the hot spot.
    painter.drawEllipse(QRectF(5.3, 5.3, 8.4, 8.4));
    painter.end();
    return finish(canvas, size, {9.5, 9.5});
}

std::optional<Picture> spotlight() {
    const Size size{42, 42};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    QPainter painter(&canvas);
    usePoints(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(srgb(1.0, 0.84, 0.15, 0.36));
    painter.drawEllipse(QRectF(1, 1, 40, 40));
    painter.setPen(QPen(srgb(1.0, 0.80, 0.10, 0.7), 1.2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width more than the disc, so that the outer edge of the ring falls on
    // the disc's edge at 1 and 41 points.
    painter.drawEllipse(QRectF(1.6, 1.6, 38.8, 38.8));
    painter.end();
    return finish(canvas, size, {21, 21});
}

// Reads a shape at most once successfully or not: a failed read fills the outer optional with an
// empty inner one and is not repeated. The reference points into the state, so the caller must
// hold the lock while using it.
const std::optional<SystemCursorImage>& systemImage(RendererState& s, SystemCursorShape shape) {
    auto& slot = s.systemImages[std::size_t(shape)];
    if (!slot) slot = systemCursorImage(shape);
    return *slot;
}

// The system's own pointer of `shape`, redrawn at 8 pixels per point.
std::optional<Picture> system(RendererState& s, SystemCursorShape shape) {
    const auto& cursor = systemImage(s, shape);
    if (!cursor || cursor->size.width <= 0 || cursor->size.height <= 0) return std::nullopt;
    QImage canvas = makeCanvas(cursor->size);
    if (canvas.isNull()) return std::nullopt;
    QPainter painter(&canvas);
    usePoints(painter);
    // The target is given in points, so a theme picture of whatever pixel size is stretched to the
    // pointer's nominal size, and the hot spot can be passed on unchanged.
    painter.drawImage(QRectF(0, 0, cursor->size.width, cursor->size.height), cursor->image);
    painter.end();
    return finish(canvas, cursor->size, cursor->hotSpot);
}

SystemCursorShape shapeOf(CursorKind kind) {
    switch (kind) {
    case CursorKind::text: return SystemCursorShape::iBeam;
    case CursorKind::hand: return SystemCursorShape::pointingHand;
    case CursorKind::arrow: break;
    }
    return SystemCursorShape::arrow;
}

// The filled pointing hand of the application's icon set ("hand.point.up.left.fill"): a hand
// with the index finger up and to the left, finger and thumb seams cut out, about 19 points tall.
QPainterPath handSymbol() {
    auto rounded = [](double x, double y, double w, double h, double r) {
        QPainterPath part;
        part.addRoundedRect(QRectF(x, y, w, h), r, r);
        return part;
    };
    // Drawn pointing straight up in a 12.7 × 18 box, then turned.
    QPainterPath hand = rounded(2.6, 0, 2.8, 10.5, 1.4);
    hand = hand.united(rounded(5.4, 5.2, 2.6, 6.4, 1.3));
    hand = hand.united(rounded(8.0, 5.8, 2.5, 5.8, 1.25));
    hand = hand.united(rounded(10.5, 6.8, 2.2, 5.0, 1.1));
    hand = hand.united(rounded(2.6, 8.6, 10.1, 9.4, 3.2));
    // Centred on the origin so that the rotation turns it about its own middle. The chained
    // transform applies the rotation to the points first and the translation after it.
    QPainterPath thumb = rounded(-1.6, -3.4, 3.2, 6.8, 1.6);
    hand = hand.united(QTransform().translate(2.3, 12.6).rotate(-38).map(thumb));

    // The first three lines run along the borders between neighbouring fingers at 5.4, 8.0 and
    // 10.5; the last one sets off the thumb. They follow the finger positions above and must move
    // with them.
    QPainterPath seams;
    seams.moveTo(5.4, 6.4);
    seams.lineTo(5.4, 10.6);
    seams.moveTo(8.0, 7.0);
    seams.lineTo(8.0, 10.6);
    seams.moveTo(10.5, 8.0);
    seams.lineTo(10.5, 10.6);
    seams.moveTo(3.3, 10.2);
    seams.lineTo(4.2, 14.2);
    QPainterPathStroker stroker;
    stroker.setWidth(0.5);
    stroker.setCapStyle(Qt::RoundCap);
    // The seams become real gaps in the shape. In the cartoon hand the ink drawn below shows
    // through them as dark lines.
    hand = hand.subtracted(stroker.createStroke(seams));

    QPainterPath turned = QTransform().rotate(-32).map(hand);
    const QRectF bounds = turned.boundingRect();
    // Turning moves the shape off the origin; this puts its bounding box back at (0, 0), which the
    // fixed margin in symbolHand() relies on.
    turned.translate(-bounds.left(), -bounds.top());
    turned.setFillRule(Qt::WindingFill);
    return turned;
}

// The cartoon hand: the hand symbol with a thick ink outline and a soft shadow, filled yellow.
std::optional<Picture> symbolHand() {
    const QPainterPath symbol = handSymbol();
    const QRectF symbolBounds = symbol.boundingRect();
    const double w = symbolBounds.width(), h = symbolBounds.height();
    if (w <= 0) return std::nullopt;
    // Five points of margin on every side, for the ink outline of 1.5 and the shadow.
    const Size size{w + 10, h + 10};
    QImage canvas = makeCanvas(size);
    if (canvas.isNull()) return std::nullopt;
    const QPainterPath placed = symbol.translated(5, 5);
    drawWithShadow(canvas, arrowShadow, [&](QPainter& painter) {
        // Copies shifted around a circle of 1.5 points, one every 15 degrees, thicken the hand
        // evenly into its outline. They share one layer, so they cast a single shadow.
        for (int i = 0; i < 24; ++i) {
            const double theta = 2 * std::numbers::pi * i / 24;
            painter.fillPath(placed.translated(1.5 * std::cos(theta), 1.5 * std::sin(theta)), cartoonInk);
        }
        painter.fillPath(placed, cartoonInk);
    });
    QPainter painter(&canvas);
    usePoints(painter);
    painter.fillPath(placed, cartoonFill);
    painter.end();

    // The hot spot is the fingertip: the first row from the top with nearly opaque pixels.
    Point hotSpot{5, 5};
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        double sum = 0;
        int count = 0;
        for (int x = 0; x < canvas.width(); ++x) {
            // The shadow cannot pass this test, as its alpha stays at or below 0.4 × 255 = 102.
            // The first row found is therefore the top of the ink outline.
            if (qAlpha(line[x]) >= 221) {
                sum += x;
                ++count;
            }
        }
        if (count > 0) {
            // The mean column of that row, converted to points, and 1.5 points down through the
            // ink to the coloured fingertip. If row 28 has such pixels in columns 100 to 110, the
            // hot spot is (105 / 8, 28 / 8 + 1.5) = (13.125, 5). Without a matching row the
            // default above stays.
            hotSpot = {sum / count / kPixelsPerPoint, y / kPixelsPerPoint + 1.5};
            break;
        }
    }
    return finish(canvas, size, hotSpot);
}

std::optional<Picture> styleArrow(CursorStyle style) {
    switch (style) {
    case CursorStyle::bold: return twoToneArrow({false, 4, Qt::black, 3.6, Qt::white, arrowShadow});
    case CursorStyle::dark: return twoToneArrow({false, 4, Qt::white, 3.0, Qt::black, arrowShadow});
    case CursorStyle::accent: return twoToneArrow({false, 4, Qt::white, 3.2, purple, arrowShadow});
    case CursorStyle::tailless: return twoToneArrow({true, 4, Qt::black, 3.6, Qt::white, arrowShadow});
    case CursorStyle::cartoon: return twoToneArrow({false, 4, cartoonInk, 3.8, cartoonFill, arrowShadow});
    // Its shadow lies 2.2 points lower and is blurred about twice as wide as the common one, hence
    // the larger margin.
    case CursorStyle::soft: return twoToneArrow({false, 6.3, Qt::white, 1.0, Qt::white, {0.55, 0, -17.6, 36}});
    case CursorStyle::outline: return hollowArrow();
    case CursorStyle::pixel: return pixelArrow();
    default: return std::nullopt;
    }
}

// The pictures of one style, kind by kind; a kind left empty falls back to the arrow on lookup.
std::array<std::optional<Picture>, 3> makePictures(RendererState& s, CursorStyle style) {
    using K = CursorKind;
    std::array<std::optional<Picture>, 3> out;
    // Indexes by the numeric value of the kind; prepareLocked() turns the index back into a kind
    // the same way, so the order of the array must match the enum.
    auto at = [&](K kind) -> std::optional<Picture>& { return out[std::size_t(kind)]; };
    switch (style) {
    case CursorStyle::macOS:
        for (K kind : {K::arrow, K::text, K::hand}) at(kind) = system(s, shapeOf(kind));
        break;
    case CursorStyle::bold:
    case CursorStyle::dark:
    case CursorStyle::soft:
    case CursorStyle::outline:
    case CursorStyle::accent:
    case CursorStyle::tailless:
    case CursorStyle::pixel:
        at(K::arrow) = styleArrow(style);
        at(K::text) = system(s, SystemCursorShape::iBeam);
        at(K::hand) = system(s, SystemCursorShape::pointingHand);
        break;
    case CursorStyle::cartoon:
        at(K::arrow) = styleArrow(style);
        at(K::text) = system(s, SystemCursorShape::iBeam);
        at(K::hand) = symbolHand();
        break;
    case CursorStyle::crosshair:
    case CursorStyle::dot:
    case CursorStyle::bead:
    case CursorStyle::spotlight: {
        std::optional<Picture> mark = style == CursorStyle::crosshair ? crosshair()
                                      : style == CursorStyle::dot     ? dot()
                                      : style == CursorStyle::bead    ? bead()
                                                                      : spotlight();
        // These marks do not change with what the pointer is over, so all three kinds get the same
        // picture.
        for (K kind : {K::arrow, K::text, K::hand}) at(kind) = mark;
        break;
    }
    case CursorStyle::hand: {
        std::optional<Picture> pointing = system(s, SystemCursorShape::pointingHand);
        for (K kind : {K::arrow, K::text, K::hand}) at(kind) = pointing;
        break;
    }
    case CursorStyle::cartoonHand: {
        std::optional<Picture> cartoon = symbolHand();
        for (K kind : {K::arrow, K::text, K::hand}) at(kind) = cartoon;
        break;
    }
    }
    return out;
}

// Both pictures are drawn directly in pixels on 256 × 256 canvases, without the scale to points.
std::optional<CursorRenderer::Effects> makeEffects() {
    QImage disc(256, 256, QImage::Format_ARGB32_Premultiplied);
    QImage ring(256, 256, QImage::Format_ARGB32_Premultiplied);
    if (disc.isNull() || ring.isNull()) return std::nullopt;
    // A new QImage has undefined contents, and the drawing below does not cover the corners.
    disc.fill(Qt::transparent);
    ring.fill(Qt::transparent);
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey(0.1, 0.28));
        painter.drawEllipse(QRectF(4, 4, 248, 248));
        painter.setPen(QPen(grey(1, 0.85), 8));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width, so the rim of 8 ends exactly at the disc's edge, 4 and 252.
        painter.drawEllipse(QRectF(8, 8, 240, 240));
    }
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(srgb(0.45, 0.40, 1.0), 18));
        // A stroke of 18 centred on 12 reaches out to 3, so the ring stays inside the bitmap. The
        // white stroke of 6 along its middle leaves 6 pixels of colour on either side.
        painter.drawEllipse(QRectF(12, 12, 232, 232));
        painter.setPen(QPen(grey(1, 0.9), 6));
        painter.drawEllipse(QRectF(12, 12, 232, 232));
    }
    Frame discFrame = Frame::fromImage(disc);
    Frame ringFrame = Frame::fromImage(ring);
    if (!discFrame || !ringFrame) return std::nullopt;
    return CursorRenderer::Effects{discFrame, ringFrame};
}

// The preparation of a style; the caller holds the lock.
void prepareLocked(RendererState& s, CursorStyle style) {
    // Comes before the early returns because the effects do not depend on the style. If making
    // them failed, the next preparation tries again.
    if (!s.effects) s.effects = makeEffects();
    if (s.pictures.contains({style, std::uint8_t(CursorKind::arrow)})) return;
    // Marked before drawing, so a style that yields no arrow is not drawn again on the next call.
    if (!s.attempted.insert(style).second) return;
    auto made = makePictures(s, style);
    for (std::size_t kind = 0; kind < made.size(); ++kind)
        if (made[kind]) s.pictures.emplace(std::pair{style, std::uint8_t(kind)}, *made[kind]);
}

}  // namespace

CursorRenderer::CursorRenderer() : m_state(std::make_unique<State>()) {}

CursorRenderer::~CursorRenderer() = default;

Rect CursorRenderer::Picture::placement(Point anchor, double unit) const {
    // Turns picture pixels into target units. The size is taken from the image rather than from
    // the size in points, because makeCanvas() may have rounded it up. With unit 2, an anchor of
    // (100, 50) and a hot spot of (4.5, 4.5), a 160 × 224 picture is placed at (91, 41) and
    // measures 40 × 56.
    const double k = unit / kPixelsPerPoint;
    return {anchor.x - unit * hotSpot.x, anchor.y - unit * hotSpot.y, image.width() * k, image.height() * k};
}

// Calling this ahead of time moves the drawing out of the first picture() call. The lock is held
// while drawing, so other callers wait until the style is done.
void CursorRenderer::prepare(CursorStyle style) {
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    prepareLocked(s, style);
}

std::optional<CursorRenderer::Picture> CursorRenderer::picture(CursorStyle style, CursorKind kind) {
    State& s = *m_state;
    // One lock for test, drawing and lookup: the lock is never taken twice on this path, and
    // the drawing happens right here instead of waiting for another thread.
    std::lock_guard guard(s.lock);
    if (!s.attempted.contains(style)) prepareLocked(s, style);
    auto found = s.pictures.find({style, std::uint8_t(kind)});
    // For example, a theme without a text pointer leaves that kind empty and the style's arrow is
    // shown instead. Nothing is returned only when the arrow is missing too.
    if (found == s.pictures.end()) found = s.pictures.find({style, std::uint8_t(CursorKind::arrow)});
    if (found == s.pictures.end()) return std::nullopt;
    return found->second;
}

// Does not create anything itself; the result stays empty until a preparation has made both
// pictures.
std::optional<CursorRenderer::Effects> CursorRenderer::effects() {
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    return s.effects;
}

void CursorRenderer::faded(const Frame& src, double alpha, const Frame& dst) {
    // Both frames must exist and have the same size; otherwise dst is left as it was.
    if (!src || !dst || src.width() != dst.width() || src.height() != dst.height()) return;
    const double factor = std::clamp(alpha, 0.0, 1.0);
    // Premultiplied pixels: scaling all four channels scales the alpha and keeps the colour.
    cv::Mat from(src.height(), src.width(), CV_8UC4, src.data(), std::size_t(src.stride()));
    // Wraps the destination's own memory. Since size and type already match, convertTo() writes
    // into it instead of allocating a new matrix, which would leave dst unchanged.
    cv::Mat to(dst.height(), dst.width(), CV_8UC4, dst.data(), std::size_t(dst.stride()));
    // With a factor of 0.25 the stored pixel (200, 100, 40, 240) becomes (50, 25, 10, 60).
    from.convertTo(to, CV_8U, factor);
}

}  // namespace tessary
