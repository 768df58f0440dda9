/*
 * Finds or makes the picture that lies behind a desktop canvas. backdrop() turns the style and the
 * rounded canvas size into a cache key, looks for a stored picture, and on a miss has
 * buildBackground() make a sharp one, which is then blurred if the style asks for it. Wallpapers
 * and image files that cannot be loaded end in a two-colour gradient. Stored pictures sit in one
 * short list ordered by last use, and the key objects are members that each request overwrites.
 */
#include "capture/DesktopCompositor.h"

#include "layout/Layout.h"
#include "layout/Wallpapers.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/PersonSegmenter.h"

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

Color color(const RGBA& c, double alpha = 1) { return {c.red, c.green, c.blue, c.alpha * alpha}; }

const char* caseName(DesktopBackground b) {
    switch (b) {
    case DesktopBackground::aurora: return "aurora";
    case DesktopBackground::sunset: return "sunset";
    case DesktopBackground::ocean: return "ocean";
    case DesktopBackground::mint: return "mint";
    case DesktopBackground::candy: return "candy";
    case DesktopBackground::graphite: return "graphite";
    case DesktopBackground::midnight: return "midnight";
    case DesktopBackground::paper: return "paper";
    }
    return "";
}

// The smooth linear gradient: a smoothstep blend of the two colours along the axis.
void drawSmoothGradient(const Frame& dst, Point p0, const RGBA& c0, Point p1, const RGBA& c1) {
    QImage canvas = dst.image();
    QPainter painter(&canvas);
    // Source mode writes the gradient's alpha as it is instead of blending with whatever the new
    // frame holds.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QLinearGradient gradient(QPointF(p0.x, p0.y), QPointF(p1.x, p1.y));
    constexpr int steps = 24;
    // Qt blends linearly between stops, so 25 stops approximate the curve. At i = 6, t is 0.25 and
    // s is 0.0625 * 2.5 = 0.156; at i = 12 both are 0.5.
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double s = t * t * (3 - 2 * t);
        auto mixc = [&](double a, double b) { return float(a + (b - a) * s); };
        gradient.setColorAt(t, QColor::fromRgbF(mixc(c0.red, c1.red), mixc(c0.green, c1.green), mixc(c0.blue, c1.blue),
                                                mixc(c0.alpha, c1.alpha)));
    }
    painter.fillRect(QRectF(0, 0, dst.width(), dst.height()), gradient);
}

// The axis runs from the top left to the bottom right corner, so its angle follows the canvas
// shape. A frame that could not be allocated comes back null.
Frame gradientPicture(DesktopBackground background, int w, int h) {
    Frame out = Frame::allocate(w, h);
    if (out.isNull()) return out;
    const auto colors = DesktopCompositor::gradientColors(background);
    drawSmoothGradient(out, {0, 0}, colors[0], {double(w), double(h)}, colors[1]);
    return out;
}

}  // namespace

std::array<RGBA, 2> DesktopCompositor::gradientColors(DesktopBackground background) {
    switch (background) {
    case DesktopBackground::aurora: return {RGBA{0.36, 0.25, 0.92, 1}, RGBA{0.12, 0.62, 0.96, 1}};
    case DesktopBackground::sunset: return {RGBA{0.98, 0.45, 0.33, 1}, RGBA{0.89, 0.24, 0.55, 1}};
    case DesktopBackground::ocean: return {RGBA{0.05, 0.36, 0.66, 1}, RGBA{0.10, 0.78, 0.80, 1}};
    case DesktopBackground::mint: return {RGBA{0.30, 0.80, 0.58, 1}, RGBA{0.07, 0.48, 0.52, 1}};
    case DesktopBackground::candy: return {RGBA{0.98, 0.62, 0.80, 1}, RGBA{0.62, 0.52, 0.98, 1}};
    case DesktopBackground::graphite: return {RGBA{0.30, 0.31, 0.35, 1}, RGBA{0.11, 0.11, 0.13, 1}};
    case DesktopBackground::midnight: return {RGBA{0.09, 0.07, 0.22, 1}, RGBA{0.20, 0.10, 0.36, 1}};
    case DesktopBackground::paper: return {RGBA{0.96, 0.95, 0.93, 1}, RGBA{0.85, 0.85, 0.88, 1}};
    }
    return {RGBA{}, RGBA{}};
}

// MARK: - Keys and caches

std::vector<std::string> DesktopCompositor::backdropKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, picture] : m_backdrops) keys.push_back(key.toString());
    return keys;
}

// A hit moves the entry to the end of the list, which marks it as most recently used: with A B C D
// stored, asking for B leaves A C D B. A miss returns a null frame and leaves the order alone.
Frame DesktopCompositor::storedBackdrop(const CacheKey& key) {
    for (std::size_t i = 0; i < m_backdrops.size(); ++i) {
        if (!(m_backdrops[i].first == key)) continue;
        if (i + 1 != m_backdrops.size())
            std::rotate(m_backdrops.begin() + long(i), m_backdrops.begin() + long(i) + 1, m_backdrops.end());
        return m_backdrops.back().second;
    }
    return {};
}

// Appends without looking for an equal key, so callers must have missed in storedBackdrop() first.
// The oldest entries go from the front: A B C D plus E leaves B C D E.
void DesktopCompositor::storeBackdrop(Frame picture, const CacheKey& key) {
    m_backdrops.emplace_back(key, std::move(picture));
    if (m_backdrops.size() > maxBackdrops) m_backdrops.erase(m_backdrops.begin(), m_backdrops.end() - long(maxBackdrops));
}

Frame DesktopCompositor::buildBackground(const DesktopStyle& style, Size canvas) const {
    const int w = int(std::lround(canvas.width)), h = int(std::lround(canvas.height));
    switch (style.backgroundKind) {
    case BackgroundKind::color: {
        Frame out = Frame::allocate(w, h);
        image::fill(out, color(style.color));
        return out;
    }
    case BackgroundKind::image: {
        if (style.imagePath && !style.imagePath->empty())
            if (Frame filled = Wallpapers::picture(QString::fromStdString(*style.imagePath), canvas); !filled.isNull())
                return filled;
        return gradientPicture(style.background, w, h);
    }
    case BackgroundKind::gradient: return gradientPicture(style.background, w, h);
    case BackgroundKind::wallpaper: {
        if (style.wallpaper && !style.wallpaper->empty()) {
            Frame picture = Wallpapers::image(QString::fromStdString(*style.wallpaper), canvas);
            if (!picture.isNull()) return picture;
        }
        return gradientPicture(style.background, w, h);
    }
    }
    return gradientPicture(style.background, w, h);
}

Frame DesktopCompositor::backdrop(const DesktopStyle& style, Size canvas, bool* kept) {
    if (kept) *kept = false;
    const int w = int(std::lround(canvas.width)), h = int(std::lround(canvas.height));
    if (w <= 0 || h <= 0) return {};

    // The key of what the picture is made from. Wallpapers and pictures that cannot be had fall
    // back to the style's gradient, so the gradient is part of their key too.
    CacheKey& key = m_backgroundKey;
    key.kind = CacheKey::Kind::background;
    // The key object is reused, so numbers from an earlier request, such as a colour's channels,
    // must be zeroed or equal requests would not match.
    key.numbers = {};
    key.numbers[0] = w;
    key.numbers[1] = h;
    switch (style.backgroundKind) {
    case BackgroundKind::wallpaper:
        key.text.assign("w:");
        if (style.wallpaper) key.text.append(*style.wallpaper);
        key.numbers[2] = double(style.background);
        break;
    case BackgroundKind::gradient:
        key.text.assign("g:");
        key.text.append(caseName(style.background));
        break;
    case BackgroundKind::color:
        key.text.assign("c:");
        key.numbers[2] = style.color.red;
        key.numbers[3] = style.color.green;
        key.numbers[4] = style.color.blue;
        key.numbers[5] = style.color.alpha;
        break;
    case BackgroundKind::image:
        key.text.assign("i:");
        if (style.imagePath) key.text.append(*style.imagePath);
        key.numbers[2] = double(style.background);
        break;
    }
    // Rounding to hundredths lets nearly equal strengths share a picture: 0.504 and 0.5 both give
    // 0.5. A plain colour looks the same blurred, so it skips the work.
    const double blur = style.backgroundKind == BackgroundKind::color ? 0 : std::round(style.blur * 100) / 100;
    CacheKey& blurredKey = m_blurredKey;
    blurredKey.kind = CacheKey::Kind::blurredBackground;
    blurredKey.text.assign(key.text);
    blurredKey.numbers = key.numbers;
    // The sharp key fills at most slots 0 to 5, so the strength goes in slot 6.
    blurredKey.numbers[6] = blur;

    if (blur > 0.001)
        if (Frame stored = storedBackdrop(blurredKey)) {
            if (kept) *kept = true;
            return stored;
        }

    Frame sharp = storedBackdrop(key);
    if (sharp.isNull()) {
        sharp = buildBackground(style, canvas);
        // A failure is not stored, so the next request tries again.
        if (sharp.isNull()) return {};
        storeBackdrop(sharp, key);
    }
    if (!(blur > 0.001)) {
        if (kept) *kept = true;
        return sharp;
    }

    // The blur scales with the shorter side: strength 0.5 gives a sigma of 20 on 1920 x 1080 and
    // 10 on 960 x 540, so both look alike.
    const double sigma = std::min(w, h) / 1080.0 * blur * 40;
    // Until the key has been asked for often enough, the blur goes into scratch memory that a
    // later request overwrites. `kept` stays false then, and the caller must not identify the
    // picture by its address.
    if (!countRequest(blurredKey)) {
        Frame recipe = m_blurred.take(w, h);
        image::gaussianBlur(sharp, recipe, sigma);
        return recipe;
    }
    Frame blurred = Frame::allocate(w, h);
    image::gaussianBlur(sharp, blurred, sigma);
    storeBackdrop(blurred, blurredKey);
    if (kept) *kept = true;
    return blurred;
}

// MARK: - Layers

}  // namespace tessary
