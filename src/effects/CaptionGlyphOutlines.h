#pragma once

#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <map>
#include <mutex>
#include <tuple>

namespace tessary {

// The outline strokes of single glyphs, kept: a stroke straight from the stroker overlaps
// itself at every join and costs the rasteriser ten times what a clean shape does, and making
// it clean costs about half a millisecond per glyph. Captions reuse the same few dozen glyphs
// on every page, so each (face, size, glyph, width) is cleaned once.
//
// Thread-safe: the map is read and written under the lock; outlines are made outside it. Every
// ring handed out has path data of its own, never the kept path's, so threads may draw theirs
// at once.
class CaptionGlyphOutlines {
public:
    // The band of `width` centred on the glyph's edges (round joins), with the glyph's origin at
    // (0, 0). Filled with its own fill rule it has no overlapping edges. The caller's own copy.
    QPainterPath ring(const QRawFont& font, quint32 glyph, double width);

    int size() const;

private:
    using Key = std::tuple<QString, QString, int, double, quint32, double>;
    static constexpr std::size_t maxEntries = 8192;

    mutable std::mutex m_lock;  // guards m_rings
    std::map<Key, QPainterPath> m_rings;
};

}  // namespace tessary
