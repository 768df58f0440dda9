#include "effects/CaptionGlyphOutlines.h"

#include <QPainterPathStroker>

namespace tessary {

QPainterPath CaptionGlyphOutlines::ring(const QRawFont& font, quint32 glyph, double width) {
    const Key key{font.familyName(), font.styleName(), font.weight(), font.pixelSize(), glyph, width};
    {
        std::lock_guard guard(m_lock);
        if (auto it = m_rings.find(key); it != m_rings.end()) return it->second;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath ring = stroker.createStroke(font.pathForGlyph(glyph)).simplified();
    std::lock_guard guard(m_lock);
    // Only a long session of trying styles gets here; starting over costs a page or two.
    if (m_rings.size() >= maxEntries) m_rings.clear();
    m_rings.emplace(key, ring);
    return ring;
}

int CaptionGlyphOutlines::size() const {
    std::lock_guard guard(m_lock);
    return int(m_rings.size());
}

}  // namespace tessary
