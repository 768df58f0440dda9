/*
 * Produces the mask, drop shadow and inset frame layers of a rounded rectangle and caches those
 * requested repeatedly. All three paths check the input, write their key into the shared
 * m_layerKey, look in m_cache and, on a miss, count the request and paint. Until a key has been
 * requested settleRequests times its picture uses scratch memory, so a rectangle in motion does
 * not fill the cache; then it gets a frame of its own, which settle stores. The shared key and
 * scratch buffers rule out concurrent calls on one compositor.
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

// Shadow parameters enter keys in steps of 0.05 and angles in steps of 5°, so slightly
// different styles share one picture.
double quantised(double x) { return x <= 0 ? 0 : std::round(std::min(x, 1.0) * 20) / 20; }

// The part of a layer that is not fully transparent (a view of the same memory), so a kept
// soft shadow, whose far tail rounds to nothing, is not blended over the canvas in vain.
PlacedLayer trimmed(const PlacedLayer& layer) {
    // The limits start inverted, so the first visible pixel sets all four. If columns 3 to 6 are
    // visible, the part is 4 wide and the origin moves right by 3, which keeps the pixels at their
    // place on the canvas.
    const Frame& f = layer.frame;
    int x0 = f.width(), x1 = -1, y0 = f.height(), y1 = -1;
    for (int y = 0; y < f.height(); ++y) {
        const std::uint8_t* row = f.row(y);
        for (int x = 0; x < f.width(); ++x) {
            if (row[x * 4 + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // A picture without a visible pixel becomes a null layer. The shadow method caches even that,
    // so the next lookup finds it and paints nothing.
    if (x1 < 0) return {};
    const Rect part(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return {f.view(part), layer.origin + part.origin};
}

// The shifted seed makes the result depend on order, so swapping width and height normally changes
// the hash.
void hashCombine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }

std::string number(double v) {
    std::string s = std::to_string(v);
    // to_string writes six decimals: 0.350000 becomes 0.35 and 12.000000 becomes 12. Zeros are
    // dropped only if there is a point, as 100 must not shrink to 1.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace
bool DesktopCompositor::isDrawable(const Rect& rect, double radius) {
    // 1,048,576, exclusive, keeps the rectangle's numbers far inside the range of int, to which
    // blankLayer converts. Negative sizes pass; the callers standardise them.
    constexpr double limit = 1 << 20;
    return isFinite(rect) && std::isfinite(radius) && std::abs(rect.x()) < limit && std::abs(rect.y()) < limit &&
           std::abs(rect.width()) < limit && std::abs(rect.height()) < limit;
}

// A mask of 300 by 200 at (10, 20) with radius 12 reads "mask-10,20,300,200-12". Slots 5 to 9 are
// used by shadows alone: amount, directional flag, distance, softness, angle.
std::string DesktopCompositor::CacheKey::toString() const {
    const auto& n = numbers;
    auto rect = [&] { return number(n[0]) + "," + number(n[1]) + "," + number(n[2]) + "," + number(n[3]); };
    switch (kind) {
    case Kind::background: return "bg-" + text + "-" + number(n[0]) + "x" + number(n[1]);
    case Kind::blurredBackground: return "bg-" + text + "-" + number(n[0]) + "x" + number(n[1]) + "-" + number(n[2]);
    case Kind::mask: return "mask-" + rect() + "-" + number(n[4]);
    case Kind::shadow:
        return "shadow-" + rect() + "-" + number(n[4]) + "-" + number(n[5]) + "-" + (n[6] != 0 ? "true" : "false") + "-" +
               number(n[7]) + "-" + number(n[8]) + "-" + number(n[9]);
    case Kind::inset: return "inset-" + rect() + "-" + number(n[4]);
    }
    return {};
}

std::size_t DesktopCompositor::CacheKeyHash::operator()(const CacheKey& key) const {
    // Starting from the kind separates a mask from an inset frame with the same five numbers.
    std::size_t seed = std::size_t(key.kind);
    hashCombine(seed, std::hash<std::string>{}(key.text));
    for (double v : key.numbers) hashCombine(seed, std::hash<double>{}(v));
    return seed;
}

// Tells whether the picture is now worth keeping. If settleRequests were 3, the first two calls
// would store 1 and 2 and return false, and the third would drop the entry and return true.
bool DesktopCompositor::countRequest(const CacheKey& key) {
    auto it = m_pending.find(key);
    const int count = it == m_pending.end() ? 0 : it->second;
    if (count + 1 < settleRequests) {
        if (m_pending.size() > maxPendingKeys) {
            // This forgets the progress of the other keys, but count was read before, so the
            // current key keeps its own. clear() invalidates the iterator, hence the reset.
            m_pending.clear();
            it = m_pending.end();
        }
        if (it == m_pending.end()) m_pending.emplace(key, count + 1);
        else it->second = count + 1;
        return false;
    }
    m_pending.erase(it);
    return true;
}

// The pointer leads into m_cache, which settle may empty, so callers copy the layer at once.
const PlacedLayer* DesktopCompositor::cachedLayer(const CacheKey& key) const {
    auto it = m_cache.find(key);
    return it == m_cache.end() ? nullptr : &it->second;
}

// MARK: - Background

PlacedLayer DesktopCompositor::settle(PlacedLayer picture, const CacheKey& key) {
    // The limit is tested before inserting, so the cache can hold maxCachedLayers + 1 entries
    // until the next settle empties it.
    if (m_cache.size() > maxCachedLayers) m_cache.clear();
    m_cache.emplace(key, picture);
    return picture;
}

// Rewrites the one shared key, so the reference is good until the next call. Assigning five
// numbers leaves nothing of an earlier shadow key behind, which would make equal masks miss.
const DesktopCompositor::CacheKey& DesktopCompositor::layerKey(CacheKey::Kind kind, const Rect& rect, double radius) {
    CacheKey& key = m_layerKey;
    key.kind = kind;
    key.text.clear();
    key.numbers = {rect.x(), rect.y(), rect.width(), rect.height(), radius};
    return key;
}

// Needs whole-numbered, non-empty bounds, which callers get from integral() and isEmpty(). A kept
// layer must own its memory, since later pictures of its kind reuse the scratch.
PlacedLayer DesktopCompositor::blankLayer(const Rect& bounds, bool keep, Scratch& scratch) {
    PlacedLayer layer;
    layer.origin = bounds.origin;
    layer.frame = keep ? Frame::allocate(int(bounds.width()), int(bounds.height()))
                       : scratch.take(int(bounds.width()), int(bounds.height()));
    layer.frame.clear();
    return layer;
}

PlacedLayer DesktopCompositor::mask(const Rect& rect, double radius) {
    if (!isDrawable(rect, radius)) return {};
    const CacheKey& key = layerKey(CacheKey::Kind::mask, rect, radius);
    if (const PlacedLayer* kept = cachedLayer(key)) return *kept;
    const Rect bounds = rect.standardized().integral();
    if (bounds.isEmpty()) return {};
    const bool keep = countRequest(key);
    const PlacedLayer layer = blankLayer(bounds, keep, m_maskScratch);
    // The rectangle keeps its fraction: an x of 10.4 gives bounds from 10 and a local x of 0.4.
    image::roundedRectMask(layer.frame, rect.offsetBy(-bounds.x(), -bounds.y()), radius);
    return keep ? settle(layer, key) : layer;
}

PlacedLayer DesktopCompositor::shadow(const Rect& rect, double radius, double unit, const DesktopStyle& style) {
    if (!isDrawable(rect, radius) || !std::isfinite(unit)) return {};
    // Rounding comes before both the key and the painting, so equal keys mean equal pictures. An
    // angle of 47 becomes 45.
    const double m = quantised(style.shadowAmount);
    const bool directional = style.shadowStyle == ShadowStyle::directional;
    const double distance = quantised(style.shadowDistance), softness = quantised(style.shadowBlur);
    const double angle = std::round(style.shadowAngle / 5) * 5;

    // layerKey returns a const reference, so this alias is what fills slots 5 to 9. That must
    // happen before the lookup, or different styles would share an entry.
    CacheKey& key = m_layerKey;
    layerKey(CacheKey::Kind::shadow, rect, radius);
    key.numbers[5] = m;
    key.numbers[6] = directional ? 1.0 : 0.0;
    key.numbers[7] = distance;
    key.numbers[8] = softness;
    key.numbers[9] = angle;
    if (const PlacedLayer* kept = cachedLayer(key)) return *kept;

    // Offsets in canvas pixels, y downward: 90° casts straight down.
    double dx = 0, dy = 0, spread = 1;
    if (directional) {
        const double theta = angle * std::numbers::pi / 180;
        dx = unit * 110 * distance * std::cos(theta);
        dy = unit * 110 * distance * std::sin(theta);
        spread = softness + 0.4;
    } else {
        dy = unit * (30 * m + 10);
    }
    const double growth = unit * (40 * m + 6);
    const double softSigma = unit * (110 * m * spread + 20);
    // With unit 1, amount 0.5 and no direction, dy is 25 and softSigma 75, so the margin is 30 +
    // 225 + 25 = 280 pixels on each side.
    const double margin = unit * 30 + 3 * softSigma + std::max(std::abs(dx), std::abs(dy));
    const Rect bounds = rect.standardized().insetBy(-margin, -margin).integral();
    if (bounds.isEmpty()) return {};

    const bool keep = countRequest(key);
    const PlacedLayer layer = blankLayer(bounds, keep, m_shadowScratch);
    const Rect local = rect.offsetBy(-bounds.x(), -bounds.y());
    // A wide, soft shadow of the enlarged shape goes down first; a tighter one, shifted by only
    // 0.3 of the offset, goes over it.
    image::dropShadow(layer.frame, local.insetBy(-growth, -growth), radius + growth, softSigma, {dx, dy},
                      {0, 0, 0, 0.4 + 0.6 * m});
    image::dropShadow(layer.frame, local, radius, unit * (14 * m + 4), {0.3 * dx, 0.3 * dy}, {0, 0, 0, 0.25 + 0.55 * m});
    // Trimming reads the whole picture, so it is spent only on one that will be reused.
    return keep ? settle(trimmed(layer), key) : layer;
}

PlacedLayer DesktopCompositor::insetFrame(const Rect& rect, double radius) {
    if (!isDrawable(rect, radius)) return {};
    const CacheKey& key = layerKey(CacheKey::Kind::inset, rect, radius);
    if (const PlacedLayer* kept = cachedLayer(key)) return *kept;
    // The 1.5 wide stroke is centred on the edge and reaches 0.75 outside it; two extra pixels
    // leave room for that and its antialiasing.
    const Rect bounds = rect.standardized().insetBy(-2, -2).integral();
    if (bounds.isEmpty()) return {};
    const bool keep = countRequest(key);
    const PlacedLayer layer = blankLayer(bounds, keep, m_insetScratch);
    {
        const Rect local = rect.standardized().offsetBy(-bounds.x(), -bounds.y());
        QImage canvas = layer.frame.image();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(local.x(), local.y(), local.width(), local.height()), radius, radius);
        painter.fillPath(path, QColor::fromRgbF(1, 1, 1, 0.22f));
        painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.45f), 1.5));
    }
    return keep ? settle(layer, key) : layer;
}

// MARK: - Drawing

bool DesktopCompositor::isKept(const PlacedLayer& layer) const {
    // A null layer has no pixels that a later picture could overwrite. Others are matched by
    // memory instead of by key, so trimmed views are recognised too.
    if (layer.frame.isNull()) return true;
    for (const auto& [key, kept] : m_cache)
        if (kept.frame.sharesMemoryWith(layer.frame)) return true;
    return false;
}

}  // namespace tessary
