#include "effects/CaptionGlyphOutlines.h"

#include <QPainterPathStroker>

namespace tessary {

namespace {

// The same path with data of its own. Drawing a path fills caches in its data (its bounds, the
// rasteriser's copy of its points) even through a const handle, so copies that share the kept
// path's data must not be drawn on two threads at once; and a caller's translate() by nothing
// (a glyph at the line's origin) would leave its copy sharing it.
QPainterPath ownCopy(const QPainterPath& kept) {
    QPainterPath own;
    own.addPath(kept);
    own.setFillRule(kept.fillRule());
    return own;
}

}  // namespace

QPainterPath CaptionGlyphOutlines::ring(const QRawFont& font, quint32 glyph, double width) {
    const Key key{font.familyName(), font.styleName(), font.weight(), font.pixelSize(), glyph, width};
    QPainterPath kept;
    bool found = false;
    {
        std::lock_guard guard(m_lock);
        if (auto it = m_rings.find(key); it != m_rings.end()) {
            kept = it->second;
            found = true;
        }
    }
    if (found) return ownCopy(kept);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath ring = stroker.createStroke(font.pathForGlyph(glyph)).simplified();
    {
        std::lock_guard guard(m_lock);
        // Only a long session of trying styles gets here; starting over costs a page or two.
        if (m_rings.size() >= maxEntries) m_rings.clear();
        m_rings.emplace(key, ring);
    }
    return ownCopy(ring);
}

int CaptionGlyphOutlines::size() const {
    std::lock_guard guard(m_lock);
    return int(m_rings.size());
}

}  // namespace tessary
