#pragma once

#include "effects/CaptionLayout.h"
#include "platform/image/Frame.h"

#include <QPainterPath>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tessary {

class CaptionGlyphOutlines;
class FramePool;

// A drawn caption page: a transparent picture and where it goes.
struct CaptionPicture {
    Frame frame;  // premultiplied BGRA; read-only once returned (it may be shared by a cache)
    Rect rect;    // pixels of the destination, top-left origin, whole numbers; frame's size
};

// The outline bands of one word, one path per glyph, in the word's line coordinates.
using CaptionRings = std::vector<QPainterPath>;

// A laid-out page with the outlines its preset strokes, made once per page and reused for
// every frame of its animation.
struct PreparedCaptionPage {
    CaptionLayout layout;
    std::vector<CaptionRings> outlines;  // per word: the visible outline's band (2 k f wide), if drawn
    std::vector<CaptionRings> hollow;    // per word: the thin band of hollow letters, if drawn

    static PreparedCaptionPage make(std::span<const CaptionWord> page, int firstIndex, const CaptionStyle& style,
                                    Size canvas, CaptionGlyphOutlines& glyphOutlines);
};

// Draws one caption page at one moment: every word in the preset's colours with its
// animation, outlines, shadows, boxes, markers and bars, scaled from the layout's font size.
//
// Thread-safe: drawing uses only its own picture and per-thread scratch memory.
namespace CaptionPainter {

// `words` is the captions' whole word list (the layout's indices point into it). The picture
// covers the layout's bounds grown by 0.8 font sizes, rounded outward; it comes from `pool`
// (sizes rounded up, so a page's frames reuse one buffer). Nothing when the page has no words.
std::optional<CaptionPicture> draw(const PreparedCaptionPage& page, std::span<const CaptionWord> words,
                                   double pageStart, double t, const CaptionStyle& style, FramePool& pool,
                                   CaptionGlyphOutlines& glyphOutlines);

} // namespace CaptionPainter
} // namespace tessary
